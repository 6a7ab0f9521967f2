#pragma once
// The building label row several forms share: "全部楼栋" and then one clickable
// label per building number, wrapping onto at most three lines. The owner
// fills it from a query's expand4 column and filters on the clicked text.
//
//   auto* row = new TBuildingLabels(this);           // objectName "Panel_ld"
//   OpenSql(BuildingLabelsSql(), cdsTree);
//   row->Build(*cdsTree);
//   connect(row, &TBuildingLabels::labelClicked, this, [this](const QString& t) { BuildingFilter(t); });
#include <QFrame>
#include <QStringList>

class QLabel;
namespace tv::data {
class ClientDataSet;
}

class TBuildingLabels : public QFrame {
    Q_OBJECT
public:
    explicit TBuildingLabels(QWidget* parent = nullptr);

    // Labels for the expand4 column of the rows, in their order.
    void Build(tv::data::ClientDataSet& buildings);
    void setBuildings(const QStringList& numbers);
    QStringList buildings() const { return numbers_; }

    // "Lab_all" and "Lab_0", "Lab_1", ... (null when absent).
    QLabel* label(const QString& name) const;
    QList<QLabel*> labels() const { return labels_; }
    // Clicks a label as the operator would.
    void click(const QString& text);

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
    QList<QLabel*> labels_;
};
