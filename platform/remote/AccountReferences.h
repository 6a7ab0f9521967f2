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

// "对应银行属于其他帐套，不能保存！"
QString AccountReferenceRefusal(const QString& field);

} // namespace tv::remote
