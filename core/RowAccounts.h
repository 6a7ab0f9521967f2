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

// The rows of a building label's or tree node's account (TBuildingLabels::
// clickedAccount, BuildingOfNode), as " and ztname=..." for a statement. At
// the head office, whose labels and nodes name every building's account, a
// building of no account stands for the rows of no account (a ztname of
// NULL or blanks, as RowAccount reads it), never for every account's rows;
// elsewhere it is RowAccountClause(account, alias).
QString BuildingAccountClause(const QString& account, const QString& alias = {});
