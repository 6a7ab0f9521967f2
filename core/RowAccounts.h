#pragma once
// The account a stored row belongs to, read from the server. The head office
// picks among every account's rows, and what follows a pick (the row's banks,
// its documents' numbers, the rows written about it) keeps to the picked
// row's account.
#include <QString>

// The ztname of the row of `table` (fw_data_xzl_my.."table": "baseinfo",
// "client_into", "cb" ...) with that id, "" when the id is no number or no
// such row is in the session's view (a desk sees its own account's rows
// only). RowAccount(AccountOfRow(...)) is the account to write in.
QString AccountOfRow(const QString& table, const QString& id);
QString AccountOfRow(const QString& table, qint64 id);
