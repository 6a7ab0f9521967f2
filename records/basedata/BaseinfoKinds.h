#pragma once
// The account's own lists kept in baseinfo: which flag each kind has, which
// function code opens it on which page of the base-data editor, the words its
// messages use, the queries that list it, the defaults of a new row and the
// rules a row must keep before it is stored. No widgets here: the editor maps
// its controls to these functions and the tests call them directly.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/ctr_baseinfo.h"

namespace tv::data {
class ClientDataSet;
}
namespace tv::core {
class UnitOfWork;
}

namespace tv::records {

// Record kinds (baseinfo.flag).
enum BaseFlag : int {
    FlagHouse = 4,
    FlagIncome = 8,
    FlagOperator = 9,
    FlagEvent = 10,
    FlagHouseType = 13,
    FlagBuilding = 16,
    FlagExpenseType = 22,
    FlagExpense = 23,
    FlagDeposit = 29,
    FlagFixedPayment = 111,
    FlagIncomeType = 114,
    FlagTenantType = 115,
    FlagBankTransfer = 222,
    FlagBank = 305,
    FlagFixedExpense = 567,
    FlagOwner = 678,
    FlagOwnerPayment = 999,
};

// One page of the editor.
struct KindPage {
    int functionCode;     // FunctionCode that shows the page
    int pageIndex;        // index in the page control
    int flag;             // baseinfo.flag of its rows
    const char* caption;  // the page's tab text
    const char* dataSet;  // the data module's dataset
    const char* boxTitle; // the input box
    const char* saveWord; // kind word of "此…已经存在" ("" when no key is kept)
    const char* deleteWord; // kind word of "是否要删除该…"
};

// The eleven pages in page-control order.
const KindPage* KindPages();
int KindPageCount();
// The page a function code shows; nullptr for a code without a page.
const KindPage* PageOfFunction(int functionCode);

// The list query of a kind, the account clause appended; "" for the income
// and expense codes (their query has filters) and for codes without a page.
QString RefreshSql(int functionCode, const QString& accountClause);

// Income (flag 8) and expense (flag 23) lists. In document-lookup mode only
// the row with that document number; otherwise by the text filter (room code
// for income, title for expenses) and the dates, both days included.
QString IncomeQuerySql(bool docLookup, const QString& docNo, const QString& roomFilter, const QDate& start,
                       const QDate& end, const QString& accountClause);
QString ExpenseQuerySql(bool docLookup, const QString& docNo, const QString& titleFilter, const QDate& start,
                        const QDate& end, const QString& accountClause);
// The joined row a printed income or expense slip is filled from.
QString IncomeSlipSql(qint64 id, const QString& aliasClause);
QString ExpenseSlipSql(qint64 id, const QString& aliasClause);
// zkhname of the house's current tenancy, by room code in the house's
// account (room codes repeat from one account to the next).
QString CurrentTenantSql(const QString& roomCode, const QString& accountClause);
// The same by the house's id.
QString CurrentTenantOfHouseSql(const QString& houseId);

// A building number must hold at least two bytes in the Chinese code page
// (one Chinese character, or two Latin letters or digits).
bool BuildingNumberLongEnough(const QString& trimmedNumber);
inline const char* kBuildingNumberTooShort = "楼栋号太短，至少2个字节！";

// Operators: the rights columns a new row gets false (isby32 stays empty,
// which reads as not granted) and the rights shown as check boxes.
QStringList OperatorFalseColumns();
struct OperatorRight {
    const char* column;
    const char* caption;
};
const OperatorRight* OperatorRights();
int OperatorRightCount();

// kOwnerLastPaidEnd (the owner's last paid end) comes with the base-data
// controller, since payments out move it too.

// What still refers to a kind's row; "" when nothing does and it may be
// deleted. Buildings by their number, the other kinds by id. Kinds without
// references give "" at once (no query). account is the row's (building
// numbers repeat from one account to the next; empty: the session's).
QString ReferenceOf(int flag, qint64 id, const QString& buildingNumber, const QString& account = QString());
// The same references as queries, each with what it names.
struct Reference {
    QString sql;    // the rows referring to it
    QString what;   // "房屋", "收费记录" ...
};
std::vector<Reference> ReferencesOf(int flag, qint64 id, const QString& buildingNumber,
                                    const QString& account = QString());
// The delete's guards: refused with InUseMessage(word, what) when a reference
// exists as the unit runs (another desk may be saving a row of it meanwhile).
void ForbidReferences(tv::core::UnitOfWork& unit, int flag, qint64 id, const QString& buildingNumber,
                      const QString& word, const QString& account = QString());
// "此" + word + "已经被" + what + "使用，不能进行删除！"
QString InUseMessage(const QString& word, const QString& what);

// An amount the operator typed: empty counts as 0; true when it is a number.
bool AmountText(const QString& text, QString& normalized);

} // namespace tv::records
