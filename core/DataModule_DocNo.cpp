#include "core/DataModule_DocNo.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/AccountReferences.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct DocKind {
    int kind;
    const char* prefix;
    const char* table;
    const char* filter;   // the kind's rows of the table, "" for all of them
    // The last number is the highest of the series, not the latest row's:
    // bills take their receipt number when they are paid, in any order.
    bool byNumber = false;
};

const DocKind kKinds[] = {
    {1, "Djd", "baseinfo", "flag=29"},
    {2, "Srd", "baseinfo", "flag=8"},
    {3, "Zcd", "baseinfo", "flag=23"},
    {4, "Rzd", "client_into", ""},
    {5, "Tfd", "tf", ""},
    {6, "Bfd", "bfy", ""},
    {7, "Sfd", "cb", "isover=1", true},
    {11, "Gzc", "baseinfo", "flag=111"},
    {66, "BfY", "bfy_yz", ""},
    {88, "Ffz", "baseinfo", "flag=999"},
};

QString kindRows(const DocKind& k)
{
    QString sql = QStringLiteral(" from fw_data_xzl_my..") + QString::fromLatin1(k.table) + QStringLiteral(" where ");
    if (*k.filter)
        sql += QString::fromLatin1(k.filter) + QStringLiteral(" and ");
    return sql;
}

// The account a number counts in: the document's, else the session's (the
// head office's own documents count in 总公司).
QString accountOf(const QString& account)
{
    return RowAccountClause(RowAccount(account));
}

const DocKind* findKind(int kind)
{
    for (const DocKind& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

DocumentNumberError::DocumentNumberError(const QString& text)
    : std::runtime_error(text.toStdString())
{
}

QString DocumentPrefix(int kind)
{
    const DocKind* k = findKind(kind);
    return k ? QString::fromLatin1(k->prefix) : QString();
}

QString NextNumberAfter(const QString& prefix, const QString& last)
{
    const QString first = prefix + QStringLiteral("0000001");
    // Another series (letter case counts), or nothing yet: start this one.
    if (last.left(3) != prefix || last.size() <= 3)
        return first;
    // The seven digits after the prefix (characters 4 to 10), so a number
    // typed by hand with something after them (Rzd0000041x, Rzd00000411)
    // still counts as Rzd0000041. Only the series' own numbers past 9999999
    // (eight or more digits, no leading zero: never typed that way by the
    // numbering) count whole, so the series goes on instead of repeating.
    const auto isDigits = [](const QString& text) {
        for (QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return !text.isEmpty();
    };
    QString digits = last.mid(3);
    if (!isDigits(digits) || (digits.size() > 7 && digits.startsWith(QLatin1Char('0'))))
        digits = last.mid(3, 7);
    bool ok = false;
    const qint64 value = isDigits(digits) ? digits.toLongLong(&ok) : 0;
    if (!ok)
        throw DocumentNumberError(QStringLiteral("单据号“%1”不是有效的编号，请先更正该单据的单号！").arg(last));
    return prefix + QStringLiteral("%1").arg(value + 1, 7, 10, QLatin1Char('0'));
}

namespace {

// The number after the highest the series holds in the account (the
// numbering's own form: the prefix and seven digits, or eight without a
// leading zero past 9999999); the series' first number when it holds none.
QString afterHighest(const DocKind& k, const QString& account)
{
    const QString prefix = QString::fromLatin1(k.prefix);
    const QString digit = QStringLiteral("[0-9]");
    const QString seven = prefix + digit.repeated(7);
    const QString eight = prefix + QStringLiteral("[1-9]") + digit.repeated(7);
    OpenSql(QStringLiteral("select top 1 dj_h") + kindRows(k) + QStringLiteral("(dj_h like ") + SqlText(seven)
                + QStringLiteral(" or dj_h like ") + SqlText(eight) + QStringLiteral(")") + accountOf(account)
                + QStringLiteral(" order by len(dj_h) desc,dj_h desc"),
            DM->cdsPublic);
    const QString highest = DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->Fields(0).AsString().trimmed() : QString();
    // Letter case aside, as the number guard compares them.
    return NextNumberAfter(prefix, highest.isEmpty() ? QString() : prefix + highest.mid(prefix.size()));
}

bool numberHeld(int kind, const QString& number, const QString& account)
{
    return OpenSqlHasRows(DocumentNumberHoldersSql(kind, number, 0, account), DM->cdsPublic);
}

} // namespace

void NextDocumentNumber(int kind, QString& number, const QString& account)
{
    const DocKind* k = findKind(kind);
    if (!k)
        return;
    const QString prefix = QString::fromLatin1(k->prefix);
    // Seven zero-padded digits sort as text.
    const QString sql = QStringLiteral("select top 1 dj_h") + kindRows(*k)
        + (k->byNumber ? QStringLiteral("dj_h like ") + SqlText(prefix + QLatin1Char('%')) : QStringLiteral("isnull(dj_h,'')<>''"))
        + accountOf(account) + (k->byNumber ? QStringLiteral(" order by dj_h desc") : QStringLiteral(" order by id desc"));
    OpenSql(sql, DM->cdsPublic);
    const QString last = DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->Fields(0).AsString().trimmed() : QString();
    number = NextNumberAfter(prefix, last);
    // After a number typed by hand the rule may land inside the series (a
    // typed "Srd00000061" counts as Srd0000006): a number already held is
    // never offered, the series goes on after its highest number instead.
    if (numberHeld(kind, number, account))
        number = afterHighest(*k, account);
}

QString DocumentNumberHoldersSql(int kind, const QString& number, qint64 ownId, const QString& account)
{
    const DocKind* k = findKind(kind);
    if (!k)
        throw DocumentNumberError(QStringLiteral("单据类别%1没有单据号").arg(kind));
    QString sql = QStringLiteral("select 1") + kindRows(*k) + QStringLiteral("dj_h=") + SqlText(number) + accountOf(account);
    if (ownId != 0)
        sql += QStringLiteral(" and id<>") + SqlInteger(ownId);
    return sql;
}

void RequireFreeNumber(tv::core::UnitOfWork& uow, int kind, const QString& number, qint64 ownId, const QString& account)
{
    uow.requireFreeNumber(DocumentNumberHoldersSql(kind, number, ownId, account), number);
}

namespace {

// The number after `after` in its series (a number of another series: none).
qint64 seriesValue(const QString& prefix, const QString& number)
{
    if (!number.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint64 v = number.mid(prefix.size()).toLongLong(&ok);
    return ok ? v : -1;
}

} // namespace

void SaveWithFreeNumber(int kind, QString& number, const std::function<void(const QString&)>& save,
                        const std::function<void(const QString&)>& shown, const std::function<QString()>& next,
                        const QString& account)
{
    const QString prefix = DocumentPrefix(kind);
    // Each clash moves past the taken number, so the tries end; a long run of
    // clashes is not a race any more but something to show.
    constexpr int kTries = 20;
    for (int attempt = 1;; ++attempt) {
        try {
            save(number);
            return;
        } catch (const tv::core::DocumentNumberTaken& taken) {
            if (attempt >= kTries || prefix.isEmpty())
                throw;
            QString candidate;
            if (next)
                candidate = next();
            else
                NextDocumentNumber(kind, candidate, account);
            // Go on after the highest number the series holds: a clash is
            // then another desk's save landing meanwhile, never a number of
            // the series the candidate rule walked into.
            for (const QString& after : {NextNumberAfter(prefix, taken.number()), afterHighest(*findKind(kind), account)})
                if (seriesValue(prefix, candidate) < seriesValue(prefix, after))
                    candidate = after;
            number = candidate;
            if (shown)
                shown(number);
        }
    }
}

namespace {

// The document's chosen rows (bank, type, house, ...) that belong to an
// account other than `to`: the fields to clear when it moves there. A row of
// no account (a shared list's) stays chosen. A failing read raises.
std::vector<tv::data::Field*> ChoicesNotOf(tv::data::ClientDataSet* document, int kind, const QString& to)
{
    const DocKind* k = findKind(kind);
    tv::data::Field* flagField = document->FindField(QStringLiteral("flag"));
    // A row of no kind given: a list row by its kind, a document by its number's prefix.
    if (!k && !flagField)
        if (const tv::data::Field* number = document->FindField(QStringLiteral("dj_h")))
            for (const DocKind& d : kKinds)
                if (QLatin1String(d.table) != QLatin1String("baseinfo") && number->AsString().trimmed().startsWith(QLatin1String(d.prefix)))
                    k = &d;
    const QString table = k ? QString::fromLatin1(k->table) : flagField ? QStringLiteral("baseinfo") : QString();
    const int flag = flagField ? flagField->AsInteger() : 0;
    // Target table -> id -> the fields choosing it.
    std::map<QString, std::map<qint64, std::vector<tv::data::Field*>>> chosen;
    for (const tv::remote::AccountReference& r : tv::remote::AccountReferences()) {
        if (table != QLatin1String(r.table) || QLatin1String(r.targetColumn) != QLatin1String("id"))
            continue;
        if (!r.kinds.empty() && std::find(r.kinds.begin(), r.kinds.end(), flag) == r.kinds.end())
            continue;
        tv::data::Field* f = document->FindField(QString::fromLatin1(r.column));
        if (!f || f->IsNull())
            continue;
        const QString value = f->AsString().trimmed();
        if (!IsSqlInteger(value))
            continue;
        const qint64 id = value.toLongLong();
        if (id == 0 || (r.marker && id == r.marker))
            continue;
        chosen[QString::fromLatin1(r.target)][id].push_back(f);
    }
    std::vector<tv::data::Field*> out;
    for (const auto& [target, ids] : chosen) {
        QStringList list;
        for (const auto& [id, fields] : ids)
            list << QString::number(id);
        tv::data::ClientDataSet rows;
        OpenSql(QStringLiteral("select id,ztname from fw_data_xzl_my..") + target + QStringLiteral(" where id in (")
                    + list.join(QLatin1Char(',')) + QLatin1Char(')'),
                &rows);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString owner = rows.FieldByName(QStringLiteral("ztname")).AsString().trimmed();
            if (owner.isEmpty() || owner == to)
                continue;
            const auto it = ids.find(rows.FieldByName(QStringLiteral("id")).AsInteger());
            if (it != ids.end())
                out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    return out;
}

} // namespace

std::vector<tv::data::Field*> DropReferencesToOtherAccounts(tv::data::ClientDataSet* row,
                                                           const std::vector<tv::data::Field*>& candidates)
{
    if (candidates.empty() || row->State() != tv::data::DataSetState::Edit)
        return {};
    const tv::data::Field* zt = row->FindField(QStringLiteral("ztname"));
    const QString own = zt ? zt->AsString().trimmed() : QString();
    if (own.isEmpty())
        return {};
    std::vector<tv::data::Field*> out;
    for (tv::data::Field* f : ChoicesNotOf(row, 0, own))
        if (std::find(candidates.begin(), candidates.end(), f) != candidates.end() && std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    for (tv::data::Field* f : out)
        f->Clear();
    return out;
}

bool MoveNewDocumentTo(tv::data::ClientDataSet* document, int kind, const QString& account)
{
    const QString to = RowAccount(account);
    tv::data::Field& zt = document->FieldByName(QStringLiteral("ztname"));
    if (zt.AsString().trimmed() == to)
        return true;
    if (document->State() != tv::data::DataSetState::Insert)
        return false;
    // The number and the choices are read first: a failed read leaves the
    // document as it was.
    QString number;
    if (!DocumentPrefix(kind).isEmpty())
        NextDocumentNumber(kind, number, to);
    const std::vector<tv::data::Field*> notOffered = ChoicesNotOf(document, kind, to);
    zt.setAsString(to);
    if (!number.isEmpty())
        document->FieldByName(QStringLiteral("dj_h")).setAsString(number);
    // What the new account does not offer is chosen again.
    for (tv::data::Field* f : notOffered)
        f->Clear();
    return true;
}
