#pragma once
// 远程电表管理: the rooms of one building as buttons coloured by their state;
// a room's smart meter is switched on or off from the buttons' pop-up menu
// through the meter client (zdb). The form writes nothing to the database.
//
// A switch is reported as done ("…房号已通电处理！") only after the meter
// confirmed it; a meter that refuses shows its error answer, one that does not
// answer shows "电表异常".
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "platform/data/ClientDataSet.h"
#include "tenancy/meters/zdb.h"

class QLabel;
class QMenu;
class QAction;
class QScrollArea;
class QStatusBar;
class QToolButton;
class QTreeWidget;

// One house of a building as its room button shows it.
struct FwDbRoom {
    qint64 houseId = 0;
    QString roomPart;   // the code after its first "#" (or the whole code)
    QString caption;    // roomPart, with "(订)" / "(退)" in front for a marked house
    QString hint;       // several lines
    QColor color;       // white: no tenancy; money green: rented; red: paid-until date reached
};

// The rooms of a building of `account` (empty: the session's; at the head
// office the rooms of no account, as a building of no account stands for
// them: BuildingAccountClause), in display order; the tenancy of each read
// by its house id.
QList<FwDbRoom> LoadBuildingRooms(const QString& building, tv::data::ClientDataSet* houses,
                                  tv::data::ClientDataSet* tenancy, const QString& account = {});

class TfrmFw_db : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFw_db(QWidget* parent = nullptr);
    ~TfrmFw_db() override;

    QTreeWidget* TreeView1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QWidget* ToolBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panels[4] = {};
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr; // 远程通电
    QAction* N3 = nullptr; // 远程停电
    tv::data::ClientDataSet* cdsTree = nullptr;
    tv::data::ClientDataSet* cdsLouc = nullptr;
    tv::data::ClientDataSet* cdsTemp = nullptr;

    void FormShow();
    void TreeView1Click();
    void RoomMouseDown(QToolButton* button);
    void N1Click(); // 远程通电
    void N3Click(); // 远程停电

    QString PanelText(int i) const;
    QColor Color() const { return color_; }
    QList<QToolButton*> RoomButtons() const { return buttons_; }
    QToolButton* CurrentRoom() const { return current_; }

    static constexpr QRgb MoneyGreen = 0xC0DCC0;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void switchRoom(bool on);
    void meterStatus(const QString& text);
    void meterValue(const QString& text);
    void meterFinished(const QString& meterNo, quint8 control, MeterOutcome outcome, const QString& text);
    void detachMeter();
    QToolButton* makeButton(const FwDbRoom& room);

    QList<QToolButton*> buttons_;
    int buttonNo_ = 0;     // running number of the buttons' names
    QToolButton* current_ = nullptr;
    QColor color_;
    QString building_;
    struct PendingSwitch {
        QString meterNo;
        QString caption;
        bool on = false;
    };
    std::optional<PendingSwitch> pending_;
    QMetaObject::Connection finishedConn_;
};

// The home page's 电表控制 button opens the form by this name.
void RegisterMeterSwitchingForm();
