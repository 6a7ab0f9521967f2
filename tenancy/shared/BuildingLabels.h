#pragma once
// The building label row several forms share: "全部楼栋" and then one clickable
// label per building number, wrapping onto at most three lines. The owner
// fills it from a query's expand4 column and filters on the clicked text.
// A click first leaves a cell of the window's list still open (a label takes
// no focus): a text the cell refuses keeps the list as it is.
//
//   auto* row = new TBuildingLabels(this);           // objectName "Panel_ld"
//   OpenSql(BuildingLabelsSql(), cdsTree);
//   row->Build(*cdsTree);
//   connect(row, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });
#include "core/BuildingTree.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
namespace tv::data {
class ClientDataSet;
}

// FillBuildingTree and BuildingOfNode: the building tree every form shares.

class TBuildingLabels : public QFrame {
    Q_OBJECT
public:
    explicit TBuildingLabels(QWidget* parent = nullptr);

    // Labels for the expand4 column of the rows, in their order. At the head
    // office, whose rows come from every account (two may each have a
    // building "01"), each label names its account too ("01（帐套）"), and a
    // click says which account's building was meant.
    void Build(tv::data::ClientDataSet& buildings);
    void setBuildings(const QStringList& numbers, const QStringList& accounts = {});
    QStringList buildings() const { return numbers_; }
    // The account of the label clicked last (empty at a desk and for 全部楼栋).
    QString clickedAccount() const { return clickedAccount_; }

    // "Lab_all" and "Lab_0", "Lab_1", ... (null when absent).
    QLabel* label(const QString& name) const;
    QList<QLabel*> labels() const { return labels_; }
    // Clicks a label as the operator would (account: the label's, at the head office).
    void click(const QString& text, const QString& account = {});

    // Places the labels for a panel width (also done on every resize).
    void placeLabels(int panelWidth);

signals:
    void labelClicked(const QString& text);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* makeLabel(const QString& name, const QString& text);
    QStringList numbers_;
    QStringList accounts_;
    QString clickedAccount_;
    QList<QLabel*> labels_;
};
