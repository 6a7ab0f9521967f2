/*
 * Builds the SQL text of the house list and its pickers, and holds the widget-free rules behind
 * them: row colour, room-code split, the three-day paid-until extension, picture-folder paths and
 * the journal start date. Most functions only join constant fragments with quoted input and the
 * session's account clause (ZtAndClause, ZtWhereClause or ZtAliasClause), placed before kOrder so
 * the order by ends the statement. ExtendPaidUntil writes through a UnitOfWork, and
 * MakePictureFolder creates folders on disk. A file-global client id, set and restored by
 * PickerAlsoOffers scopes, widens PickerClientsSql while a scope lives.
 */
#include "tenancy/shared/HouseList.h"

#include "tenancy/engine/TenancyDataSets.h"

#include "core/RowAccounts.h"
#include "core/DataModule_Records.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"

#include "platform/data/ClientDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tv::tenancy {

namespace {
const QString kHouses = QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4");
const QString kOrder = QStringLiteral(" order by bm_id");

QString idList(const QStringList& ids)
{
    // Each id goes through SqlInteger before being joined with commas for an in (...) list.
    QStringList checked;
    checked.reserve(ids.size());
    for (const QString& id : ids)
        checked << SqlInteger(id);
    return checked.join(QLatin1Char(','));
}
} // namespace

QString AllHousesSql()
{
    return kHouses + ZtAndClause + kOrder;
}

QString VacantHousesSql()
{
    return kHouses + QStringLiteral(" and expand10=0") + ZtAndClause + kOrder;
}

QString BuildingHousesSql(const QString& label, const QString& account)
{
    if (label == kAllBuildings)
        return AllHousesSql();
    // A building filters on expand7 and uses BuildingAccountClause(account) in place of
    // ZtAndClause. At the head office, the clicked label's account thus picks between equal
    // building numbers.
    return kHouses + QStringLiteral(" and expand7=") + SqlText(label) + BuildingAccountClause(account) + kOrder;
}

QString SearchHousesSql(const QString& codeText, const QStringList& houseIds)
{
    QString sql = kHouses + QStringLiteral(" and isnull(code,'') like ") + SqlLikeContains(codeText);
    // An empty id list adds no id condition, leaving only the code match.
    if (!houseIds.isEmpty())
        sql += QStringLiteral(" and id in (") + idList(houseIds) + QLatin1Char(')');
    return sql + ZtAndClause + kOrder;
}

QString TenantHouseIdsSql(const QString& clientText)
{
    return QStringLiteral("select fw_id from fw_data_xzl_my..client_into where istrue=1 and isnull(zkhname,'') like ")
           + SqlLikeContains(clientText) + ZtAndClause;
}

QStringList HouseIdsOf(tv::data::ClientDataSet& rows)
{
    QStringList ids;
    const int col = rows.FieldIndex(QStringLiteral("fw_id"));
    // A result with no fw_id column gives no ids. Null cells and texts that IsSqlInteger rejects
    // are skipped, and the rest are trimmed.
    if (col < 0)
        return ids;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        if (rows.cellIsNull(r, col))
            continue;
        const QString id = rows.cellText(r, col).trimmed();
        if (IsSqlInteger(id))
            ids << id;
    }
    return ids;
}

QString CurrentTenantsSql()
{
    return QStringLiteral("select id,fw_id,zkhname,jzlx,jfdate,startdate,bszj from fw_data_xzl_my..client_into "
                          "where istrue=1")
           + ZtAndClause;
}

QString BuildingLabelsSql()
{
    return QStringLiteral("select flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
           + QStringLiteral(" order by ztname,expand4");
}

QString AccountAdvanceDaysSql()
{
    return QStringLiteral("select ztname,rs from fw_data_xzl_my..cs") + ZtWhereClause;
}

HouseRowColour HouseRowColourOf(bool rented, const QDate& paidUntil, const QString& settleAdvanceDays,
                                const QDate& today)
{
    // Trace for a let house: rs "-3" puts the threshold three days after paid-until, and the row
    // turns Due from that day on. rs "0" or any positive value makes the row due from the
    // paid-until day itself.
    HouseRowColour colour = HouseRowColour::Default;
    if (rented)
        colour = HouseRowColour::Rented;
    // A missing paid-until date decides the colour whether the house is let or not. A vacant house
    // with a date stays Default.
    if (!paidUntil.isValid())
        return HouseRowColour::NoPaidUntil;
    if (rented) {
        const QString days = settleAdvanceDays.trimmed();
        if (!IsSqlInteger(days))
            return colour;   // what was decided so far
        const qint64 advance = days.toLongLong();
        const QDate threshold = advance < 0 ? paidUntil.addDays(-advance) : paidUntil;
        if (today >= threshold)
            colour = HouseRowColour::Due;
    }
    return colour;
}

RoomCode SplitRoomCode(const QString& typed, const QString& building)
{
    // The split is at the first #. "A#1#2" keeps the code as typed with room "1#2", and "101" in
    // building "A" becomes code "A#101" with room "101".
    const int hash = int(typed.indexOf(QLatin1Char('#')));
    if (hash >= 0)
        return {typed, typed.mid(hash + 1)};
    return {building + QLatin1Char('#') + typed, typed};
}

ExtensionCheck CheckExtension(bool rented, const QDate& paidUntil)
{
    // Vacancy is checked before the date, and a missing date allows the extension.
    if (!rented)
        return ExtensionCheck::Vacant;
    // A paid-until date on the 5th counts as extended once already.
    if (paidUntil.isValid() && paidUntil.day() == 5)
        return ExtensionCheck::AlreadyExtended;
    return ExtensionCheck::Allowed;
}

QString ExtensionSql(qint64 houseId, const QDate& seen)
{
    return QStringLiteral("update fw_data_xzl_my..baseinfo set zjyxq=dateadd(day,3,zjyxq) where flag=4 and id=")
           + SqlInteger(houseId) + QStringLiteral(" and expand10=1") + tv::core::SeenDate(QStringLiteral("zjyxq"), seen)
           + ZtAndClause;
}

void ExtendPaidUntil(qint64 houseId, const QString& code, const QDate& seen, const QString& tenant)
{
    // Inside one unit, the house must still exist and no other operator may hold its lock. Only
    // then are the log row and the guarded update run, and both are written together at commit.
    tv::core::UnitOfWork uow;
    uow.require(QStringLiteral("select 1 from fw_data_xzl_my..baseinfo where flag=4 and id=") + SqlInteger(houseId)
                    + ZtAndClause,
                code + QStringLiteral("房号已不存在，不能延期处理！"));
    // Locked at another desk after the list was read: left to its locker.
    ForbidOthersLock(uow, QStringLiteral("baseinfo"), houseId);
    uow.exec(LogInsertSql(QStringLiteral("修改"), code, tenant, HouseAccount(QString::number(houseId))));
    uow.execSeen(ExtensionSql(houseId, seen));
    uow.commit();
}

QString PictureFolderName(const QString& code)
{
    QString name;
    name.reserve(code.size());
    // The code is trimmed first. Then slashes, backslashes, colons and control characters become
    // "_", so "A/101" gives "A_101".
    for (const QChar c : code.trimmed()) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            name += QLatin1Char('_');
        else
            name += c;
    }
    // "." and ".." name the folder itself or its parent.
    bool dotsOnly = true;
    for (const QChar c : name)
        if (c != QLatin1Char('.'))
            dotsOnly = false;
    // Empty and all-dot names become underscores of the same length, at least one: "" and "  "
    // give "_", and ".." gives "__".
    if (name.isEmpty() || dotsOnly)
        name = QString(name.size() > 0 ? name.size() : 1, QLatin1Char('_'));
    return name;
}

namespace {
QString pictureRoot(const QString& programDir)
{
    QString dir = programDir;
    // A separator is added only when one is missing. An empty programDir leaves the result
    // relative, starting "image_dj/".
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("image_dj/");
}
} // namespace

QString PictureFolder(const QString& programDir, const QString& account, const QString& code)
{
    return pictureRoot(programDir) + PictureFolderName(account) + QLatin1Char('/') + PictureFolderName(code);
}

QString UnkeyedPictureFolder(const QString& programDir, const QString& code)
{
    return pictureRoot(programDir) + PictureFolderName(code);
}

QString HousePictureFolder(const QString& programDir, const QString& account, const QString& ownAccount,
                           const QString& code)
{
    const QString keyed = PictureFolder(programDir, account, code);
    // A house of another account, or one whose keyed folder already exists, always gets the keyed
    // folder.
    if (account.trimmed() != ownAccount.trimmed() || QFileInfo(keyed).isDir())
        return keyed;
    const QString unkeyed = UnkeyedPictureFolder(programDir, code);
    // For the own account with no keyed folder, an existing unkeyed folder is used. Otherwise the
    // keyed one is returned, so new photos are kept per account.
    return QFileInfo(unkeyed).isDir() ? unkeyed : keyed;
}

bool MakePictureFolder(const QString& folder, QString* why)
{
    // Down from the first part that exists, one level at a time, so the
    // reason names the level that failed.
    QStringList missing;
    QFileInfo at(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    // The loop climbs until a path exists, or until the root, where absoluteFilePath equals
    // absolutePath. Example: for image_dj/Z/101 with only the program folder present, missing
    // becomes image_dj, Z, 101, created in that order.
    while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath()) {
        missing.prepend(at.fileName());
        at = QFileInfo(at.absolutePath());
    }
    QString path = at.absoluteFilePath();
    // The nearest existing part may be a file, and then nothing can be created under it.
    if (!at.isDir()) {
        if (why)
            *why = QDir::toNativeSeparators(path) + QStringLiteral(" 是一个文件，不是文件夹");
        return false;
    }
    for (const QString& part : missing) {
        const QString parent = path;
        path = parent + (parent.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        // The mode 0777 is narrowed by the process umask. A folder that exists after a failed
        // mkdir, made meanwhile, counts as success.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0 || QFileInfo(path).isDir())
            continue;
        const int err = errno;
        if (!why)
            return false;
        switch (err) {
        case EACCES:
        case EPERM:
            *why = QStringLiteral("没有在 ") + QDir::toNativeSeparators(parent) + QStringLiteral(" 中建立文件夹的权限");
            break;
        case EROFS:
            *why = QDir::toNativeSeparators(parent) + QStringLiteral(" 所在的磁盘是只读的");
            break;
        case ENOSPC:
        case EDQUOT:
            *why = QStringLiteral("磁盘空间已满");
            break;
        case EEXIST:
        case ENOTDIR:
            *why = QDir::toNativeSeparators(path) + QStringLiteral(" 是一个文件，不是文件夹");
            break;
        default:
            *why = QString::fromLocal8Bit(std::strerror(err));
            break;
        }
        return false;
    }
    return true;
}

QDate JournalStartDate(const QDate& today)
{
    // The result is the same day a year back. The only invalid case is 29 February, which falls to
    // the last day of February the year before through daysInMonth.
    const QDate back(today.year() - 1, today.month(), today.day());
    if (back.isValid())
        return back;
    const QDate first(today.year() - 1, today.month(), 1);
    return QDate(first.year(), first.month(), first.daysInMonth());
}

QString DepositNoteSql(qint64 houseId)
{
    return QStringLiteral("select a.*,b.expand2,b.expand3,b.expand4,b.name,c.expand20,c.code as fh,c.expand13 as dsf,"
                          "c.expand14 as qtf from fw_data_xzl_my..client_into a,fw_data_xzl_my..baseinfo b,"
                          "fw_data_xzl_my..baseinfo c where a.istrue=1 and a.kh_id=b.id and b.flag=2 and a.fw_id=c.id "
                          "and c.flag=4 and a.fw_id = ")
           + SqlInteger(houseId) + ZtAliasClause;
}

QString CheckInReceiptSql(qint64 houseId)
{
    QString sql = DepositNoteSql(houseId);
    // This relies on DepositNoteSql starting with "select ". Those 7 characters are replaced, so
    // dxze1 (a.hj minus a.sbyj) comes first and the rest of the statement is unchanged.
    sql.replace(0, int(QStringLiteral("select ").size()), QStringLiteral("select (a.hj-a.sbyj) as dxze1,"));
    return sql;
}

namespace {
// 0 means no extra client. There is one value for the whole process, shared by every picker.
qint64 alsoOfferedClient = 0;
} // namespace

PickerAlsoOffers::PickerAlsoOffers(qint64 clientId) : previous_(alsoOfferedClient)
{
    // The previous id is kept so that nested scopes restore one another in reverse order.
    alsoOfferedClient = clientId;
}

PickerAlsoOffers::~PickerAlsoOffers()
{
    alsoOfferedClient = previous_;
}

QString PickerClientsSql(const QString& nameText, bool search)
{
    // With a PickerAlsoOffers id, the condition becomes (istrue=1 or id=N), so that client is
    // listed even when not current. nameText is used only when search is true.
    QString sql = QStringLiteral("select id,ztname,expand8,name,expand1,expand2,expand4,expand5,expand9,code,expand7,"
                                 "expand15,flag,list,qy,lc,snss from fw_data_xzl_my..baseinfo where flag=2 and ")
                  + (alsoOfferedClient > 0 ? QStringLiteral("(istrue=1 or id=") + SqlInteger(alsoOfferedClient) + QStringLiteral(")")
                                           : QStringLiteral("istrue=1"));
    if (search)
        sql += QStringLiteral(" and isnull(name,'') like ") + SqlLikeContains(nameText);
    return sql + ZtAndClause;
}

QString PickerHouseCodesSql()
{
    return QStringLiteral("select id,code from fw_data_xzl_my..baseinfo where flag=4") + ZtAndClause;
}

QString PickerTenanciesSql()
{
    return QStringLiteral("select id,fw_id,startdate,zkhname,jzlx,jfdate from fw_data_xzl_my..client_into where istrue=1")
           + ZtAndClause;
}

namespace {
QString pickerBase(bool rentedOnly)
{
    // The trailing space lets " and ..." conditions or ZtAndClause follow. rentedOnly keeps only
    // let houses (expand10=1).
    return QStringLiteral("select ") + kPickerColumns + QStringLiteral(" from fw_data_xzl_my..baseinfo ")
           + (rentedOnly ? QStringLiteral("where expand10=1 and flag=4 ") : QStringLiteral("where flag=4 "));
}
} // namespace

QString PickerHousesSql(bool rentedOnly)
{
    return pickerBase(rentedOnly) + ZtAndClause + kOrder;
}

QString PickerSearchSql(bool rentedOnly, const QString& codeText, const QStringList& houseIds,
                        const QString& internalCode)
{
    QString sql = pickerBase(rentedOnly) + QStringLiteral(" and isnull(code,'') like ") + SqlLikeContains(codeText);
    if (!houseIds.isEmpty())
        sql += QStringLiteral(" and id in (") + idList(houseIds) + QLatin1Char(')');
    // isnull makes a NULL dxze empty text so the LIKE can match it. This condition is added
    // whatever internalCode holds.
    sql += QStringLiteral(" and isnull(dxze,'') like ") + SqlLikeContains(internalCode);
    return sql + ZtAndClause + kOrder;
}

QString PickerBuildingSql(const QString& label, const QString& account)
{
    if (label == kAllBuildings)
        return QStringLiteral("select * from baseinfo where flag=4") + ZtAndClause + kOrder;
    return QStringLiteral("select * from baseinfo where flag=4 and expand7=") + SqlText(label) + BuildingAccountClause(account)
           + kOrder;
}

QString QuickAddClientSql(const QuickClient& c)
{
    // The id is written twice: as the number id and as the quoted text code.
    const QString id = SqlInteger(c.id);
    // A blank birth date becomes an unquoted NULL, and anything else is quoted as typed.
    const QString birth = c.birthDate.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlText(c.birthDate);
    // The values follow the column list one to one. expand8 takes 1, flag takes 2 (the client rows
    // PickerClientsSql reads), ztname the session's ZtName, and istrue 1.
    return QStringLiteral("insert into baseinfo(id,code,name,expand2,expand1,expand5,expand9,expand4,expand15,expand8,"
                          "flag,ztname,list,qy,lc,snss,istrue) values(")
           + id + QLatin1Char(',') + SqlText(id) + QLatin1Char(',') + SqlText(c.name) + QLatin1Char(',')
           + SqlText(c.idNo) + QLatin1Char(',') + SqlText(c.sex) + QLatin1Char(',') + SqlText(c.nativePlace)
           + QLatin1Char(',') + birth + QLatin1Char(',') + SqlText(c.phone) + QLatin1Char(',') + SqlText(c.today)
           + QStringLiteral(",1,2,") + SqlText(ZtName) + QLatin1Char(',') + SqlText(c.name1) + QLatin1Char(',')
           + SqlText(c.idNo1) + QLatin1Char(',') + SqlText(c.name2) + QLatin1Char(',') + SqlText(c.idNo2)
           + QStringLiteral(",1)");
}

} // namespace tv::tenancy
