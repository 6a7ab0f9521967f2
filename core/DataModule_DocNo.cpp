#include "core/DataModule_DocNo.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/SqlText.h"

namespace {

struct DocKind {
    int kind;
    const char* prefix;
    const char* head;   // up to, not including, the account condition
};

const DocKind kKinds[] = {
    {1, "Djd", "select top 1 dj_h from baseinfo where flag=29 and isnull(dj_h,'')<>'' and ztname="},
    {2, "Srd", "select top 1 dj_h from baseinfo where flag=8 and isnull(dj_h,'')<>'' and ztname="},
    {3, "Zcd", "select top 1 dj_h from baseinfo where flag=23 and isnull(dj_h,'')<>'' and ztname="},
    {4, "Rzd", "select top 1 dj_h from client_into where isnull(dj_h,'')<>'' and ztname="},
    {5, "Tfd", "select top 1 dj_h from tf where isnull(dj_h,'')<>'' and ztname="},
    {6, "Bfd", "select top 1 dj_h from bfy where isnull(dj_h,'')<>'' and ztname="},
    {7, "Sfd", "select top 1 dj_h from cb where isover=1 and isnull(dj_h,'')<>'' and ztname="},
    {11, "Gzc", "select top 1 dj_h from baseinfo where flag=111 and isnull(dj_h,'')<>'' and ztname="},
    {66, "BfY", "select top 1 dj_h from bfy_yz where isnull(dj_h,'')<>'' and ztname="},
    {88, "Ffz", "select top 1 dj_h from baseinfo where flag=999 and isnull(dj_h,'')<>'' and ztname="},
};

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
    // typed by hand with something after them (Rzd0000041x) still counts as
    // Rzd0000041. A number that is digits throughout counts whole, so the
    // series goes on past 9999999 instead of repeating.
    const auto isDigits = [](const QString& text) {
        for (QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return !text.isEmpty();
    };
    QString digits = last.mid(3);
    if (!isDigits(digits))
        digits = last.mid(3, 7);
    bool ok = false;
    const qint64 value = isDigits(digits) ? digits.toLongLong(&ok) : 0;
    if (!ok)
        throw DocumentNumberError(QStringLiteral("单据号“%1”不是有效的编号，请先更正该单据的单号！").arg(last));
    return prefix + QStringLiteral("%1").arg(value + 1, 7, 10, QLatin1Char('0'));
}

void NextDocumentNumber(int kind, QString& number)
{
    const DocKind* k = findKind(kind);
    if (!k)
        return;
    const QString sql = QString::fromLatin1(k->head) + SqlText(ZtName) + QStringLiteral(" order by id desc");
    OpenSql(sql, DM->cdsPublic);
    const QString last = DM->cdsPublic->RecordCount() > 0 ? DM->cdsPublic->Fields(0).AsString().trimmed() : QString();
    number = NextNumberAfter(QString::fromLatin1(k->prefix), last);
}
