#pragma once
// 财务流水帐 without widgets: the journal's queries, the kinds of its rows with
// the form each opens, and the audit statements on the source documents.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace tv::records {

// One kind of journal row, recognised by a word its `czy` contains.
struct JournalKind {
    const char* word;          // audit test, and the server's kind word
    const char* detailTest;    // what czy must contain for 查看单据详细
    const char* className;     // the correction form
    const char* caption;       // given to that form
    int functionCode;          // set before the form is created; 0 = not changed
    const char* table;         // the source table (dj_h = the row's dh)
    const char* flagCondition; // "" or "flag=n"
};

// The ten kinds in the order their tests are made.
const std::vector<JournalKind>& JournalKinds();

// The filters of the window as typed.
struct JournalFilters {
    QString room;      // edtCheck
    QString account;   // Edit2 (hidden)
    QString feeItem;   // Edit3
    QString client;    // Edit1
    QString bank;      // ComboBox1
    // A bank chosen from the list at the head office, whose bank names repeat
    // from one account to the next: its id and account (the bank's rows only).
    QString bankId;
    QString bankAccount;
};

// The query that loads the journal's rows after the server filled them.
QString JournalQuerySql(const JournalFilters& f);
// Names each row's bank from its bank id.
QString JournalBankNamesSql();
// The building numbers for the label row.
QString JournalBuildingsSql();
// A building label: "全部楼栋" or a building number.
QString JournalBuildingSql(const QString& label, const QString& account = {});

// The audit (and un-audit) statement of a row: for the last kind whose word
// czy contains; nullopt when it contains none. The document is found by its
// number in the row's own account (document numbers restart in every account).
struct JournalRow {
    QString czy;
    QString dh;
    QString ztname;
};
std::optional<QString> AuditSql(const JournalRow& row, const QString& operatorCode, const QDate& today,
                                const QString& photoPath);
std::optional<QString> UnauditSql(const JournalRow& row, const QDate& today);

// Runs an audit or un-audit statement of the row in one unit with its guards:
// the document still exists and every row of it still holds the lock the
// journal showed (seenLock: "" for an audit, the auditor for an un-audit).
// Throws tv::core::UnitOfWorkError with tv::core::StaleDataRefusal() otherwise; nothing
// is written then. A row of no kind writes nothing.
void SaveAudit(const JournalRow& row, const QString& seenLock, const QString& statement);

// The photo path as stored with an audit: relative to the program folder when
// it lies inside it, as it stands otherwise. And back: the file to show.
QString StoredPhotoPath(const QString& photoPath, const QString& programDir);
QString PhotoFileToShow(const QString& stored, const QString& programDir);

} // namespace tv::records
