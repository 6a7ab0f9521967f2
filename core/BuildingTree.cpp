/*
 * Fills a tree of building numbers from a building list and reads a node back as a building number
 * and its account. With an account clause in force, or a list without ztname, the class library's
 * code-length fill makes a flat tree. Otherwise each account gets a sorted top node holding its
 * buildings in row order, and buildings of no account follow as plain top nodes. Two item data
 * roles carry a node's account and mark account nodes; BuildingOfNode reads those same roles.
 */
#include "core/BuildingTree.h"

#include "classlib/csAllClass.h"
#include "core/Session.h"
#include "platform/data/ClientDataSet.h"

#include <QMap>
#include <QStringList>
#include <QTreeWidget>

namespace {
constexpr int kAccountRole = Qt::UserRole + 40;
constexpr int kAccountNodeRole = Qt::UserRole + 41;
} // namespace

void FillBuildingTree(QTreeWidget* tree, tv::data::ClientDataSet& buildings)
{
    const int accountCol = buildings.FieldIndex(QStringLiteral("ztname"));
    // A non-empty ZtAndClause means one account's rows only, so no grouping is needed; the flat
    // fill takes each level from the length of flag's text, with a top length of 20.
    if (!ZtAndClause.isEmpty() || accountCol < 0) {
        GetAllClass()->FormBasePart->FillTreeByCodeLength(tree, buildings, QStringLiteral("flag"),
                                                          QStringLiteral("expand4"), 20);
        return;
    }
    tree->clear();
    const int numberCol = buildings.FieldIndex(QStringLiteral("expand4"));
    QStringList accounts;
    QMap<QString, QStringList> numbers;
    for (int r = 0; r < buildings.RecordCount(); ++r) {
        const QString account = buildings.cellText(r, accountCol).trimmed();
        if (!numbers.contains(account))
            accounts << account;
        numbers[account] << (numberCol >= 0 ? buildings.cellText(r, numberCol) : QString());
    }
    accounts.sort();
    // A building of no account (a row made before the lists carried one)
    // stands by itself after the accounts, its number alone: no blank
    // account's node, and its node stands for the rows of no account.
    if (accounts.removeAll(QString()) > 0)
        accounts << QString();
    for (const QString& account : accounts) {
        if (account.isEmpty()) {
            for (const QString& number : numbers.value(account)) {
                auto* node = new QTreeWidgetItem(QStringList{number});
                node->setData(0, kAccountRole, QString());
                tree->addTopLevelItem(node);
            }
            continue;
        }
        auto* top = new QTreeWidgetItem(QStringList{account});
        top->setData(0, kAccountRole, account);
        top->setData(0, kAccountNodeRole, true);
        for (const QString& number : numbers.value(account)) {
            auto* node = new QTreeWidgetItem(QStringList{number});
            node->setData(0, kAccountRole, account);
            top->addChild(node);
        }
        tree->addTopLevelItem(top);
        top->setExpanded(true);
    }
}

QString BuildingOfNode(const QTreeWidgetItem* node, QString* account)
{
    if (account)
        *account = node ? node->data(0, kAccountRole).toString() : QString();
    // A null node or an account's node gives an empty number; for an account's node the account is
    // still set to its name.
    if (!node || node->data(0, kAccountNodeRole).toBool())
        return QString();
    return node->text(0);
}
