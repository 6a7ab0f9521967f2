#pragma once
// Which stored columns refer to a row of an account (a bank, a type, a
// house, a client, ...), and what the operator knows each as. A row refers
// only to rows of its own account: the store refuses a row that refers to
// another account's row (with AccountReferenceRefusal of the field), and a
// new document moved to another account drops the choices that account does
// not offer. Shared by the app server and the client.
//
// Empty references (NULL, "", 0) refer to nothing. Rows of the lists every
// account shares are anyone's to refer to: the blacklist (up_data..hmd) and
// list rows that carry no account (lists made before they carried one).
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace tv::remote {

struct AccountReference {
    const char* table;              // the referring row's table (fw_data_xzl_my)
    const char* column;
    std::vector<int> kinds;         // baseinfo flags of the referring rows; empty: every row
    const char* target;             // the table referred to (fw_data_xzl_my)
    std::vector<int> targetKinds;   // baseinfo flags of the rows referred to; empty: any
    const char* targetColumn;       // "id", or the text key of a row named by text
    const char* field;              // what the operator knows the column as
    int marker = 0;                 // a value that marks "none" besides 0 (a new client's house is 1)
};

const std::vector<AccountReference>& AccountReferences();

// The lists every account shares ("database.table").
const std::vector<const char*>& SharedLists();

// A condition (SQL) true where `value`, held in table.column by a row of
// `account` (both SQL expressions; `flag` the kind of that row, for the
// tables of several kinds), refers to another account's row:
// "exists(select 1 from fw_data_xzl_my..baseinfo t where t.id=b.kh_id and
// t.flag in (2) and isnull(t.ztname,'')<>'' and t.ztname<>a.ztname)". "" when
// the column refers to no row of an account.
QString AccountCrossingSql(const QString& table, const QString& column, const QString& value, const QString& account,
                           int flag = 0);

// What names a row of a table to the operator: a caption and the column
// holding it ("房号" fw_code, "单号" dj_h); the first of them that is not
// empty names the row, the next one that is not empty follows it in
// brackets ("单号Sfd0000001（房号A#101）"); rows of `kinds` only (empty:
// every row), the first entry of the table that fits the row's kind.
struct AccountRowName {
    const char* table;
    std::vector<int> kinds;
    std::vector<std::pair<const char*, const char*>> names;   // caption, column
};
const std::vector<AccountRowName>& AccountRowNames();
// The names of a row of `table` of kind `flag` (0 for a table without kinds).
const std::vector<std::pair<const char*, const char*>>& AccountRowNaming(const QString& table, int flag);
// The row's name from the values of those columns (value(column)), "" when
// all are empty.
QString AccountRowNameOf(const QString& table, int flag, const std::function<QString(const char* column)>& value);

// The refusal of a row that refers to another account's row: the row (when
// it is named: "房号A#101：", "单号Sfd0000001："), the field's sentence
// ("客户属于其他帐套，不能保存！") and where it is repaired.
QString AccountReferenceRefusal(const QString& field, const QString& row = QString());
// The field's sentence alone: "对应银行属于其他帐套，不能保存！".
QString AccountReferenceSentence(const QString& field);
// Where rows stored across accounts are repaired: "请到“系统错误智能识别”修复。".
QString AccountReferenceRepairHint();
// The refusal of a change of a row's account while rows of another account
// refer to it (the row named, the field of the rows referring to it):
// "客户张三：其他帐套的数据还以它为客户，不能改变帐套！请到…修复。"
QString AccountChangeRefusal(const QString& field, const QString& row = QString());

} // namespace tv::remote
