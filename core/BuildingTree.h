#pragma once
// The tree of building numbers (rows with flag and expand4, and ztname). The
// head office reads every account's buildings, and two accounts may each
// have a building "A": there each account's buildings stand under a node of
// the account's name, and a building's node knows its account. A desk's tree
// is flat, as the class library fills it.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
namespace tv::data {
class ClientDataSet;
}

void FillBuildingTree(QTreeWidget* tree, tv::data::ClientDataSet& buildings);
// The building number a node stands for ("" for an account's node), and in
// account its account (empty at a desk, and for a building of no account at
// the head office, which stands at the top by itself: its rooms are read with
// BuildingAccountClause, core/RowAccounts.h).
QString BuildingOfNode(const QTreeWidgetItem* node, QString* account = nullptr);
