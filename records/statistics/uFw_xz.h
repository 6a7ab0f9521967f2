#pragma once
// uFw_xz — 房屋年闲置分析 `TfrmFw_xz`: the building tree on the left; clicking a
// building shows each of its houses as a room button captioned with its room,
// house type, area and the share of the chosen year it stood empty (idle days
// / 365, per cent, "0.00"); a house whose share is above the alarm rate is
// red, the others white, and the status bar counts the red ones. Clicking a
// room button colours the window with that button's colour. The year
// (2000-2050) and the alarm rate (from the account's 年闲置报警 setting) are
// typed above the tree and read at the next click on a building; the window
// writes nothing, not even the rate typed here.
//
// The idle days of a house in a year (IdleDaysInYear), at most 365:
// - let (it has a current tenancy): the days of the vacancy before that
//   tenancy inside the year, the vacancy being the idle days its check-in
//   recorded, ending the day before the tenancy began; so a vacancy across
//   New Year is shared out over both years;
// - flagged vacant with no current tenancy: the days inside the year from the
//   day after it was vacated (or 1 January, when that is not known) up to
//   yesterday, the count a check-in today would record;
// - flagged let with no current tenancy: none.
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
