/*
 * Builds the SQL text of the 财务流水帐 journal and writes audits to the documents its rows point to.
 * JournalKinds is a fixed table that maps a word in a row's czy to a source table and an optional
 * flag condition. documentOf walks that table to find a row's document, and AuditSql and
 * UnauditSql build update statements from the result. SaveAudit runs such a statement in one unit
 * of work behind two guards. The photo-path helpers convert between the path stored with an audit
 * and the file to show.
 */
#include "records/journal/Journal.h"

#include "core/RowAccounts.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "core/UnitOfWork.h"

#include <QDir>
#include <QFileInfo>

namespace tv::records {

const std::vector<JournalKind>& JournalKinds()
{
    // Order matters: documentOf keeps the last match, so a czy containing two kinds' words
    // resolves to the later kind.
    static const std::vector<JournalKind> kinds = {
        {"入住", "入住★", "TfrmRz1", "入住纠正", 26, "client_into", ""},
        {"其他支出", "其他支出★", "TfrmBaseinfo", "其他支出", 84, "baseinfo", "flag=23"},
        {"其他收入", "其他收入★", "TfrmBaseinfo", "其他收入", 17, "baseinfo", "flag=8"},
        {"定金", "定金★", "TfrmBaseinfo", "定金管理", 4, "baseinfo", "flag=29"},
        {"退房", "退房★", "TfrmSfTf1", "退房纠正", 87, "tf", ""},
        {"收取房租", "收取房租★", "TfrmSf1", "收取房租纠正", 112, "cb", ""},
        {"中途补费", "中途补费★", "TfrmBfy", "中途补费", 0, "bfy", ""},
        {"付款给业主", "付款给业主", "TfrmYz_fk1", "付款给业主", 0, "baseinfo", "flag=999"},
        {"固定支出", "固定支出", "TfrmGdzc_fk1", "固定支出", 0, "baseinfo", "flag=111"},
        {"房源支出", "房源支出", "TfrmBfy_yz", "业主房源费用支出", 0, "bfy_yz", ""},
    };
    return kinds;
}

namespace {

QString contains(const char* column, const QString& text)
{
    // isnull turns a null column into empty text, so the row is tested by the like pattern instead
    // of dropping out as null.
    return QStringLiteral(" isnull(") + QString::fromLatin1(column) + QStringLiteral(",'') like ") + SqlLikeContains(text);
}

struct Document {
    QString table;   // fw_data_xzl_my..<table>
    QString where;   // " where [flag and ]dj_h='<dh>' and ztname='<account>'"
};

// The document of the last kind whose word czy contains.
std::optional<Document> documentOf(const JournalRow& row)
{
    // Walks every kind without stopping, and each match overwrites doc. The document is looked up
    // by dj_h equal to the row's dh within the row's own account.
    std::optional<Document> doc;
    for (const JournalKind& k : JournalKinds()) {
        if (!row.czy.contains(QString::fromUtf8(k.word)))
            continue;
        const QString flag = QString::fromLatin1(k.flagCondition);
        doc = Document{QStringLiteral("fw_data_xzl_my..") + QString::fromLatin1(k.table),
                       QStringLiteral(" where ") + (flag.isEmpty() ? QString() : flag + QStringLiteral(" and "))
                           + QStringLiteral("dj_h=") + SqlText(row.dh) + RowAccountClause(RowAccount(row.ztname))};
    }
    return doc;
}

std::optional<QString> documentUpdate(const JournalRow& row, const QString& set)
{
    const auto doc = documentOf(row);
    // With no matching kind there is no statement, so the caller writes nothing.
    if (!doc)
        return std::nullopt;
    return QStringLiteral("update ") + doc->table + QStringLiteral(" set ") + set + doc->where;
}

QString day(const QDate& d)
{
    return SqlText(d.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

QString JournalQuerySql(const JournalFilters& f)
{
    // A row's bank is its fw_id (the bank's id, as the bank names are filled).
    const QString bank = IsSqlInteger(f.bankId.trimmed())
                             ? QStringLiteral(" fw_id=") + SqlInteger(f.bankId.trimmed()) + RowAccountClause(f.bankAccount)
                             : contains("yhname1", f.bank);
    return QStringLiteral("select * from fw_data_xzl_my..dzday where") + contains("fw_code", f.room)
           + QStringLiteral(" and") + contains("ztname", f.account) + QStringLiteral(" and") + contains("czy", f.feeItem)
           + QStringLiteral(" and") + contains("khname", f.client) + ZtAndClause + QStringLiteral(" and") + bank
           + QStringLiteral(" order by ztname,thismonth");
}

QString JournalBankNamesSql()
{
    // A correlated subquery: each dzday row takes the code of the flag=305 baseinfo row with the
    // same id and ztname, and becomes null when there is none.
    return QStringLiteral("update dzday set yhname1=(select code from baseinfo where flag=305 and id=dzday.fw_id and "
                          "ztname=dzday.ztname)")
           + ZtWhereClause;
}

QString JournalBuildingsSql()
{
    return QStringLiteral("select flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
           + QStringLiteral(" order by ztname,expand4");
}

QString JournalBuildingSql(const QString& label, const QString& account)
{
    // 全部楼栋 loads all rows within ZtWhereClause; any other label is matched against glc, narrowed
    // by the building's account clause.
    if (label == QStringLiteral("全部楼栋"))
        return QStringLiteral("select * from dzday") + ZtWhereClause + QStringLiteral(" order by thismonth,fw_code");
    return QStringLiteral("select * from dzday where glc=") + SqlText(label) + BuildingAccountClause(account)
           + QStringLiteral(" order by thismonth,fw_code");
}

std::optional<QString> AuditSql(const JournalRow& row, const QString& operatorCode, const QDate& today,
                                const QString& photoPath)
{
    return documentUpdate(row, QStringLiteral("js_man=") + SqlText(operatorCode) + QStringLiteral(",js_date=") + day(today)
                                   + QStringLiteral(",dh_image=") + SqlText(photoPath));
}

std::optional<QString> UnauditSql(const JournalRow& row, const QDate& today)
{
    // Un-auditing clears the auditor, dj_dir and the photo but still stamps js_date with today.
    return documentUpdate(row, QStringLiteral("js_man='',js_date=") + day(today) + QStringLiteral(",dj_dir='',dh_image=''"));
}

void SaveAudit(const JournalRow& row, const QString& seenLock, const QString& statement)
{
    const auto doc = documentOf(row);
    if (!doc)
        return;
    // Both guards refuse with the same text; the first requires the document to still have rows.
    const QString changed = tv::core::StaleDataRefusal();
    tv::core::UnitOfWork uow;
    uow.require(QStringLiteral("select id from ") + doc->table + doc->where, changed);
    // No row of the document may hold another lock than the journal showed:
    // an audit taken (or undone) at another desk meanwhile stays as it is.
    uow.exec(QStringLiteral("update ") + doc->table + QStringLiteral(" set js_man=js_man") + doc->where
                 + QStringLiteral(" and isnull(js_man,'')<>") + SqlText(seenLock.trimmed()),
             0, changed);
    uow.exec(statement);
    uow.commit();
}

QString StoredPhotoPath(const QString& photoPath, const QString& programDir)
{
    // An empty path, no program folder, or a path that is already relative is returned unchanged.
    if (photoPath.isEmpty() || programDir.isEmpty() || QFileInfo(photoPath).isRelative())
        return photoPath;
    const QString relative = QDir(programDir).relativeFilePath(photoPath);
    // A photo outside the program folder gives a path starting with "..", so the absolute path is
    // kept. With C:/app as the folder, C:/app/img/a.jpg is stored as img\a.jpg.
    if (relative.startsWith(QStringLiteral("..")))
        return photoPath;
    return QDir::toNativeSeparators(relative).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString PhotoFileToShow(const QString& stored, const QString& programDir)
{
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(path).isAbsolute())
        return path;
    // Plain concatenation, so programDir must end with a separator: C:/app/ plus img\a.jpg gives
    // C:/app/img/a.jpg.
    return programDir + path;
}

} // namespace tv::records
