/*
 * Loads the ID-card reader library and saves clients read from a card. The library is loaded
 * lazily the first time IdCardLibrary is called, from the path in fields.ini. It lives in a
 * function-local static until ResetIdCardLibrary drops it. SaveCardClient appends a baseinfo row
 * to DM->cdsClient, copies the card photo into the image folder, and sends the row with a log row
 * in one unit of work. UpdateCardClient changes only the typed contact and co-occupant columns of
 * an existing client.
 */
#include "records/clients/IdCardClient.h"

#include "classlib/csAllClass.h"
#include "core/DataModule.h"
#include "core/DataModule_Records.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "records/clients/ClientRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <memory>

namespace tv::records {

namespace {
std::unique_ptr<tv::idcard::ReaderLibrary>& library()
{
    // Held by unique_ptr so ResetIdCardLibrary can unload it; the next IdCardLibrary call then
    // loads it again from IdCardLibraryPath.
    static std::unique_ptr<tv::idcard::ReaderLibrary> lib;
    return lib;
}

// Copies the card photo into the image folder; the target path and the bytes.
bool storePhoto(const QString& name, QString& target, QByteArray& bytes, QString& error)
{
    const QString source = CardPhotoFile();
    const QString folder = ProgramDir + QStringLiteral("image");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("照片文件夹无法建立：") + folder;
        return false;
    }
    target = folder + QLatin1Char('/') + name + QStringLiteral(".bmp");
    // QFile::copy does not overwrite an existing file, so an older photo of the same name is
    // removed first.
    if (QFile::exists(target) && !QFile::remove(target)) {
        error = QStringLiteral("照片文件无法覆盖：") + target;
        return false;
    }
    if (!QFile::copy(source, target)) {
        error = QStringLiteral("照片文件无法保存：") + target;
        return false;
    }
    // The bytes are read back from the copy, so what goes into tp2 matches the file stored at
    // target.
    QFile f(target);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("照片文件无法读取：") + target;
        return false;
    }
    bytes = f.readAll();
    return true;
}
} // namespace

QString IdCardLibraryPath()
{
    QString path = GetAllClass()->FilePart->ReadIniString(ProgramDir + QStringLiteral("fields.ini"),
                                                          QStringLiteral("Ffield"), QStringLiteral("sfz_lib"))
                       .trimmed();
    // A blank sfz_lib value falls back to libsdtapi.so in the program folder; a relative one is
    // prefixed with ProgramDir, e.g. "lib/x.so" becomes ProgramDir + "lib/x.so".
    if (path.isEmpty())
        return ProgramDir + QStringLiteral("libsdtapi.so");
    if (QFileInfo(path).isRelative())
        path = ProgramDir + path;
    return path;
}

tv::idcard::ReaderLibrary& IdCardLibrary()
{
    auto& lib = library();
    if (!lib)
        lib = std::make_unique<tv::idcard::ReaderLibrary>(IdCardLibraryPath());
    return *lib;
}

void ResetIdCardLibrary()
{
    library().reset();
}

QString CardPhotoFile()
{
    return ProgramDir + QStringLiteral("photo.bmp");
}

QString CardPhotoName(const QString& idNumber, const QString& clientId)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z]{1,32}$"));
    // The ID number names the photo only when it is 1 to 32 ASCII letters and digits, so it
    // carries no path characters; e.g. "ABC123" is kept, while "12/34" or "" gives the client id.
    return plain.match(idNumber).hasMatch() ? idNumber : clientId;
}

bool SaveCardClient(const CardClient& in, QString& clientId, QString& error)
{
    tv::data::ClientDataSet* clients = DM->cdsClient;
    // An inactive set is opened on the id=0 query so it has baseinfo's columns before Append.
    if (!clients->Active())
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where id=0"), clients);
    // The same id is written to id and, through InitNewClient, to code, and also names the photo
    // when the number cannot.
    const int id = GetMaxId(QStringLiteral("baseinfo"));
    const QString idText = QString::number(id);
    clients->Append();
    auto field = [clients](const char* name) -> tv::data::Field& {
        return clients->FieldByName(QString::fromLatin1(name));
    };
    try {
        field("id").setAsInteger(id);
        field("flag").setAsInteger(2);
        InitNewClient(clients, idText);
        field("name").setAsString(in.card.name);
        field("expand2").setAsString(in.card.idNumber);
        field("expand1").setAsString(in.card.sex);
        const QString birth = in.card.birthText();
        // expand9 is written only when birthText gives something; an empty birth leaves it unset.
        if (!birth.isEmpty())
            field("expand9").setAsString(birth);
        field("expand5").setAsString(in.card.nativePlace());
        field("expand4").setAsString(in.phone.trimmed());
        field("expand19").setAsString(in.bankAccount);
        field("expand3").setAsString(in.card.address);
        field("list").setAsString(in.name1);
        field("qy").setAsString(in.id1);
        field("lc").setAsString(in.name2);
        field("snss").setAsString(in.id2);
    } catch (const std::exception& e) {
        // A birth text from the card that is no date, and the like.
        clients->Cancel();
        error = QStringLiteral("身份证信息有误，客户资料没有保存：") + QString::fromUtf8(e.what());
        return false;
    }
    if (QFile::exists(CardPhotoFile())) {
        QString target;
        QByteArray bytes;
        if (!storePhoto(CardPhotoName(in.card.idNumber, idText), target, bytes, error)) {
            // The unposted row is cancelled; error already holds storePhoto's reason and gets the
            // suffix.
            clients->Cancel();
            error += QStringLiteral("，客户资料没有保存！");
            return false;
        }
        // tp keeps the stored file's path and tp2 its bytes.
        field("tp").setAsString(target);
        field("tp2").setValue(tv::remote::Value(bytes));
    }
    try {
        // The client and its log row reach the server together or not at all.
        field("expand30").setAsString(ZtName);
        // Post ends the insert in the set; the row goes to the server with uow.apply below.
        clients->Post();
        tv::core::UnitOfWork uow;
        // The window found no client of this number before it came here;
        // another desk reading the same card may have made one meanwhile.
        if (!in.card.idNumber.trimmed().isEmpty())
            uow.forbid(ClientsByIdNoSql(in.card.idNumber),
                       QStringLiteral("身份证号为") + in.card.idNumber.trimmed() + QStringLiteral("的客户已经登记，请重新确定！"));
        uow.exec(LogInsertSql(QStringLiteral("新增"), QString(), in.card.name));
        uow.apply(*clients);
        uow.commit();
    } catch (const std::exception& e) {
        try {
            // After a failure the set's pending changes are dropped; an error from CancelUpdates
            // is ignored so the first reason is the one reported.
            clients->CancelUpdates();
        } catch (...) {
        }
        error = QStringLiteral("客户资料保存失败：") + QString::fromUtf8(e.what());
        return false;
    }
    // clientId is set only on success, so a failed save leaves the caller's value as it was.
    clientId = idText;
    return true;
}

bool UpdateCardClient(const QString& clientId, const CardClient& in, QString& error)
{
    // Only the typed contact and co-occupant columns are written; the card's own name, sex, number
    // and address are not. A blank value is skipped, so e.g. an empty phone box keeps the stored
    // phone.
    const struct {
        const char* column;
        QString value;
    } typed[] = {{"expand4", in.phone.trimmed()}, {"expand19", in.bankAccount}, {"list", in.name1},
                 {"qy", in.id1},                  {"lc", in.name2},           {"snss", in.id2}};
    QStringList set;
    for (const auto& t : typed)
        if (!t.value.trimmed().isEmpty())
            set << QString::fromLatin1(t.column) + QLatin1Char('=') + SqlText(t.value);
    // Nothing typed means nothing to write, and that counts as success.
    if (set.isEmpty())
        return true;
    try {
        tv::core::UnitOfWork uow;
        // flag=2 and ZtAndClause limit the update to a client row of the current account, with the
        // id passed through SqlInteger.
        uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set ") + set.join(QLatin1Char(','))
                     + QStringLiteral(" where flag=2 and id=") + SqlInteger(clientId) + ZtAndClause,
                 1, QStringLiteral("资料已不存在"));
        // Filed in the client's account, which the head office may be changing.
        uow.exec(LogAboutRowSql(QStringLiteral("修改"), QString(), in.card.name, QStringLiteral("baseinfo"),
                                clientId.toLongLong()));
        uow.commit();
    } catch (const std::exception& e) {
        error = QStringLiteral("客户资料保存失败：") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace tv::records
