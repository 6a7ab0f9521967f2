#include "core/DataModule_Password.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 20000;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(quint8(a[i]) ^ quint8(b[i]));
    return diff == 0;
}
} // namespace

namespace tv::core {

QString OperatorPasswordHash(const QString& password)
{
    if (password.isEmpty())
        return QString();
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), int(salt.size() / 4));
    return kScheme + QLatin1Char('$') + QString::number(kIterations) + QLatin1Char('$')
           + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
           + QString::fromLatin1(derive(password, salt, kIterations).toBase64());
}

bool OperatorPasswordMatches(const QString& stored, const QString& typed)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() == 4 && parts[0] == kScheme) {
        if (typed.isEmpty())
            return false;
        bool ok = false;
        const int iterations = parts[1].toInt(&ok);
        if (!ok || iterations < 1 || iterations > 10'000'000)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
        return sameBytes(derive(typed, salt, iterations), hash);
    }
    // Kept as typed (empty, or from before hashing); the server compared such
    // texts ignoring trailing blanks.
    auto rtrim = [](QString s) {
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        return s;
    };
    return sameBytes(rtrim(stored).toUtf8(), rtrim(typed).toUtf8());
}

} // namespace tv::core

int ChangeOperatorPassword(const QString& Operator, const QString& NewPassword, const QString& OldPassword)
{
    // The rows of this code in the session's own account; the password is
    // checked here, not in SQL. The head office changes its own operators,
    // never another account's (its clauses are empty).
    const QString own = RowAccountClause(ZtName);
    OpenSql(QStringLiteral("select id,expand1 from fw_data_xzl_my..baseinfo where flag = 9 and code = ")
                + SqlText(Operator) + own,
            DM->cdsPublic);
    tv::data::ClientDataSet* rows = DM->cdsPublic;
    qint64 id = 0;
    QString checked;
    bool found = false;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString stored = rows->FieldByName(QStringLiteral("expand1")).AsString();
        if (tv::core::OperatorPasswordMatches(stored, OldPassword)) {
            id = rows->FieldByName(QStringLiteral("id")).AsInteger();
            checked = stored;
            found = true;
            break;
        }
    }
    if (!found)
        return 1;
    // Only the row that was checked, and only while it still holds the
    // password checked: changed at another desk meanwhile, the old password
    // typed here is no longer the operator's.
    tv::core::UnitOfWork uow;
    uow.exec(QStringLiteral("update fw_data_xzl_my..baseinfo set expand1 = ")
                 + SqlText(tv::core::OperatorPasswordHash(NewPassword)) + QStringLiteral(" where flag = 9 and id = ")
                 + SqlInteger(id) + QStringLiteral(" and code = ") + SqlText(Operator) + own
                 + tv::core::SeenText(QStringLiteral("expand1"), checked),
             1, tv::core::StaleDataRefusal());
    try {
        uow.commit();
    } catch (const tv::core::UnitOfWorkError& e) {
        if (!e.refused())
            throw;
        return 1;
    }
    return 0;
}
