#pragma once
// uFw_xz — 房屋年闲置分析 `TfrmFw_xz`: the houses of one building as room
// buttons, each with the share of the chosen year it stood empty (idle days /
// 365, per cent); houses above the alarm rate are red. The window writes
// nothing: the alarm rate typed here is used for this window only.
//
// The idle days of a house in a year:
// - its current tenancy began that year: the idle days that check-in recorded
//   (the days the house stood empty before it);
// - otherwise the days of that year within its last vacancy: from the day
//   after it was vacated up to the day before its current tenancy began, or,
//   while it is still flagged vacant with no current tenancy, up to yesterday
//   (the same count a check-in today would record). A house empty through a
//   whole past year thus counts 365 days, 100.00%; in the current year the
//   days so far. At most 365.
#include <QColor>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolButton;
class QTreeWidget;
namespace tv::data {
class ClientDataSet;
}

namespace tv::records {

// The houses of a building in display order with their house type's name as
// fx (empty for a house without a type), rented flag and vacant-since date.
QString IdleHousesSql(const QString& building, const QString& account = {});
// The house's current tenancy, the latest first: startdate, xzts.
QString CurrentTenancySql(const QString& roomCode, const QString& account = {});

// What the data tells of a house's last vacancy.
struct LastVacancy {
    bool let = false;          // a current tenancy exists
    QDate tenancyStart;        // its start
    int idleBeforeTenancy = 0; // the idle days its check-in recorded
    bool flaggedVacant = false; // expand10 is 0
    QDate vacantSince;         // expand9; invalid: vacant before any year asked
};
// The days of the year the house stood empty (at most 365): of the vacancy
// before its current tenancy (xzts days, ending the day before the check-in),
// or of the vacancy it is in now, only the days inside the year.
int IdleDaysInYear(int year, const QDate& today, const LastVacancy& v);

// days / 365 × 100, "0.00".
QString IdleRateText(int days);
// A house is alarmed when the alarm rate is below its rate (equal is no alarm).
bool IsIdleAlarm(double alarmPct, const QString& rateText);
// "101(单间25)-5.48%": the room code after its first "#" (the whole code
// without one), the type name, the area, the rate.
QString IdleButtonCaption(const QString& roomCode, const QString& typeName, const QString& area,
                          const QString& rateText);

// The year and alarm as typed: empty text with a clear message when not usable.
bool ReadIdleYear(const QString& text, int& year);
bool ReadIdleAlarm(const QString& text, double& alarmPct);

} // namespace tv::records

class TfrmFw_xz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFw_xz(QWidget* parent = nullptr);

    QTreeWidget* TreeView1 = nullptr;
    QSpinBox* RzSpinEdit1 = nullptr;   // the year
    QLineEdit* btn_xz = nullptr;       // the alarm rate, per cent
    QLabel* Label1 = nullptr;          // the explanation
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ToolBar1 = nullptr;       // the room bar
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[1] = {};
    tv::data::ClientDataSet* cdsTree = nullptr;
    tv::data::ClientDataSet* cdsLouc = nullptr;
    tv::data::ClientDataSet* cdsTemp = nullptr;

    void FormShow();
    // Analyses the selected building (nothing while none is selected).
    void TreeView1Click();
    void RoomMouseDown(QToolButton* button);

    QString PanelText(int i) const;
    QList<QToolButton*> RoomButtons() const { return buttons_; }   // every one made, old ones hidden
    QColor Color() const { return color_; }

    static constexpr QRgb AlarmRed = 0xFF0000;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void analyse(const QString& building, const QString& account, int year, double alarmPct);

    QList<QToolButton*> buttons_;
    int buttonNo_ = 0;   // running number of the buttons' names, never reset
    QColor color_;
};
