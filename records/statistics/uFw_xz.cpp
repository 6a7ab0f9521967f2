/*
 * Holds the parts of the yearly idle analysis that need no window (SQL builders, idle-day count,
 * rate text, alarm test, caption and input readers) and the dialog that uses them. On show the
 * dialog loads the buildings into the tree and analyses the selected one. Each building click
 * checks the year and alarm rate, hides the previous room buttons, loads the building's houses
 * and, for each house, its latest current tenancy, then adds one coloured button per house and
 * puts the alarm count in the status bar. The dialog filters the buttons' events, so a press
 * colours the window.
 */
#include "records/statistics/uFw_xz.h"

#include "classlib/csAllClass.h"
#include "core/RowAccounts.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/system/Clock.h"
#include "platform/widgets/FlowLayout.h"
#include "tenancy/shared/BuildingLabels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tv::records {

// Houses are baseinfo rows with flag 4 whose expand7 is the building; the type join matches only a
// type row (flag 13) of the house's own account.
QString IdleHousesSql(const QString& building, const QString& account)
{
    // A house without a type is listed too, with an empty type name.
    return QStringLiteral("select a.id,a.code,a.tp,a.mj,a.expand8,b.code as fx,a.expand10,a.expand9,a.ztname "
                          "from baseinfo a "
                          "left join baseinfo b on a.expand8=b.id and a.ztname=b.ztname and b.flag=13 "
                          "where a.flag=4 and a.expand7=")
           + SqlText(building) + BuildingAccountClause(account, QStringLiteral("a")) + QStringLiteral(" order by a.bm_id");
}

// Only istrue=1 rows count as current; descending startdate puts the latest first, and analyse
// reads that row alone.
QString CurrentTenancySql(const QString& roomCode, const QString& account)
{
    // The house's own account's tenancy: room codes repeat across accounts.
    return QStringLiteral("select startdate,xzts from fw_data_xzl_my..client_into where istrue=1 and fw_code=")
           + SqlText(roomCode) + RowAccountClause(account) + QStringLiteral(" order by startdate desc");
}

int IdleDaysInYear(int year, const QDate& today, const LastVacancy& v)
{
    // Let case: a tenancy from 2024-01-10 with 20 idle days gives 2023-12-21 to 2024-01-09, so
    // year 2024 counts 9 days and year 2023 counts 11.
    const QDate first(year, 1, 1), last(year, 12, 31);
    QDate from, to;   // the idle days, both ends counted
    if (v.let) {
        // The vacancy ends the day before the check-in; only its days inside
        // the year count, so a long vacancy is shared out over its years.
        if (!v.tenancyStart.isValid() || v.idleBeforeTenancy <= 0)
            return 0;   // let again with no days empty
        from = v.tenancyStart.addDays(-v.idleBeforeTenancy);
        to = v.tenancyStart.addDays(-1);
    } else if (v.flaggedVacant) {
        // Vacant case: vacated 2024-03-01 with today 2024-03-11 gives 2024-03-02 to 2024-03-10, 9
        // days, today not counted; for a year after today, to falls before from and the result is
        // 0.
        from = v.vacantSince.isValid() ? v.vacantSince.addDays(1) : first;
        to = today.addDays(-1);
    } else {
        return 0;   // flagged let: whatever its tenancy row says is for the repair to sort out
    }
    // Clipping to the year is what shares a vacancy out; a vacancy wholly outside the year leaves
    // from after to.
    from = std::max(from, first);
    to = std::min(to, last);
    if (from > to)
        return 0;
    // A leap year's full 366 days are capped to 365, so the rate never passes 100.00.
    return int(std::min<qint64>(from.daysTo(to) + 1, 365));
}

QString IdleRateText(int days)
{
    // 20 days gives 20/365×100 = 5.479…, shown as "5.48"; 365 days gives "100.00".
    return QString::number(double(days) / 365.0 * 100.0, 'f', 2);
}

bool IsIdleAlarm(double alarmPct, const QString& rateText)
{
    // The test uses the rounded text, not the exact ratio: with an alarm of 5.48 a rate of "5.48"
    // is no alarm, while an alarm of 5.479 against the same 20 days is one.
    return alarmPct < rateText.toDouble();
}

QString IdleButtonCaption(const QString& roomCode, const QString& typeName, const QString& area,
                          const QString& rateText)
{
    // Only the first "#" splits: "A#1#2" shows "1#2", and a code with no "#" is shown whole.
    const int hash = roomCode.indexOf(QLatin1Char('#'));
    const QString room = hash >= 0 ? roomCode.mid(hash + 1) : roomCode;
    return room + QLatin1Char('(') + typeName + area + QStringLiteral(")-") + rateText + QLatin1Char('%');
}

bool ReadIdleYear(const QString& text, int& year)
{
    bool ok = false;
    // The range is checked here as well as by the spin box, so text from any source is held to
    // 2000–2050.
    const int y = tv::core::TrimControls(text).toInt(&ok);
    if (!ok || y < 2000 || y > 2050) {
        tv::core::Info(QStringLiteral("查询年份不正确，请输入2000到2050之间的年份！"));
        return false;
    }
    year = y;
    return true;
}

bool ReadIdleAlarm(const QString& text, double& alarmPct)
{
    // In the C locale "." is the only decimal mark, and with group separators rejected "1,5" or
    // "1,000" fail rather than being read some other way.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(tv::core::TrimControls(text), &ok);
    // A parsed infinity or NaN is refused too, so IsIdleAlarm always compares against a finite
    // number.
    if (!ok || !std::isfinite(v)) {
        tv::core::Info(QStringLiteral("闲置报警率不正确，请输入数值型！"));
        return false;
    }
    alarmPct = v;
    return true;
}

} // namespace tv::records

namespace {

QString buttonStyle(const QColor& c)
{
    // QColor::name gives "#rrggbb", e.g. "#ff0000" for the alarm red.
    return QStringLiteral("QToolButton { background-color: %1; border: 1px solid #808080; padding: 4px; }")
        .arg(c.name());
}

QDate dateOf(const tv::data::Field& f)
{
    // A null field gives an invalid date, which IdleDaysInYear reads as not known.
    return f.IsNull() ? QDate() : f.AsDateTime().date();
}

} // namespace

TfrmFw_xz::TfrmFw_xz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFw_xz"));
    setWindowTitle(QStringLiteral("房屋年闲置分析"));
    resize(960, 620);
    // Until a room is pressed, Color() reports the window's own background.
    color_ = palette().color(QPalette::Window);

    cdsTree = new tv::data::ClientDataSet(this);
    cdsTree->setObjectName(QStringLiteral("cdsTree"));
    cdsLouc = new tv::data::ClientDataSet(this);
    cdsLouc->setObjectName(QStringLiteral("cdsLouc"));
    cdsTemp = new tv::data::ClientDataSet(this);
    cdsTemp->setObjectName(QStringLiteral("cdsTemp"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    bar->addWidget(new QLabel(QStringLiteral("查询年份："), this));
    RzSpinEdit1 = new QSpinBox(this);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    RzSpinEdit1->setRange(2000, 2050);
    RzSpinEdit1->setValue(tv::system::Clock::today().year());
    bar->addWidget(RzSpinEdit1);
    bar->addWidget(new QLabel(QStringLiteral("闲置报警率："), this));
    // A plain edit: the account's parameter row is not touched from here.
    btn_xz = new QLineEdit(YearIdleAlarmPct, this);
    btn_xz->setObjectName(QStringLiteral("btn_xz"));
    btn_xz->setMaximumWidth(70);
    bar->addWidget(btn_xz);
    bar->addWidget(new QLabel(QStringLiteral("%"), this));
    Label1 = new QLabel(QStringLiteral("[说明：这里修改查询年份和闲置报警率，改好点左边楼栋自动查询刷新。闲置报警率=闲置天数/365天]"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    bar->addWidget(Label1);
    bar->addStretch(1);
    root->addLayout(bar);

    const auto panes = tv::widgets::AddBuildingRoomPanes(this, root);
    TreeView1 = panes.tree;
    ScrollBox1 = panes.scroll;
    ToolBar1 = panes.bar;

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    Panels[0] = new QLabel(StatusBar1);
    Panels[0]->setObjectName(QStringLiteral("Panel0"));
    Panels[0]->setMinimumWidth(300);
    StatusBar1->addWidget(Panels[0]);
    root->addWidget(StatusBar1);

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
}

// Only panel 0 exists; any other index gives an empty string.
QString TfrmFw_xz::PanelText(int i) const { return i == 0 ? Panels[0]->text() : QString(); }

void TfrmFw_xz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmFw_xz::FormShow()
{
    // Buildings are baseinfo rows with flag 16, limited by ZtAndClause; the tree is rebuilt from
    // them on every show the program asks for.
    OpenSql(QStringLiteral("select id,flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause, cdsTree);
    FillBuildingTree(TreeView1, *cdsTree);
    TreeView1->setFocus();
    // Called directly, not from a click, so it analyses only when the tree has left an item
    // current and selected.
    TreeView1Click();
}

void TfrmFw_xz::TreeView1Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    // Without a current, selected node nothing changes and the buttons already shown stay.
    if (!node || !node->isSelected())
        return;
    // Both values are checked before anything changes on screen.
    int year = 0;
    double alarm = 0;
    if (!tv::records::ReadIdleYear(RzSpinEdit1->cleanText(), year) || !tv::records::ReadIdleAlarm(btn_xz->text(), alarm))
        return;
    QString account;
    const QString building = BuildingOfNode(node, &account);
    if (building.isEmpty() && !account.isEmpty())
        return; // an account's node at the head office: its buildings are below it
    analyse(building, account, year, alarm);
}

void TfrmFw_xz::analyse(const QString& building, const QString& account, int year, double alarmPct)
{
    using namespace tv::records;
    // Old buttons are hidden, not deleted; buttons_ keeps every button ever made, and this loop
    // walks them all on each analysis.
    for (QToolButton* b : buttons_)
        if (TagOf(b) == 1)
            b->hide();
    OpenSql(IdleHousesSql(building, account), cdsLouc);
    // A building with no houses stops here, with the old buttons already hidden and the status
    // text keeping its last count.
    if (cdsLouc->RecordCount() == 0)
        return;
    const QDate today = tv::system::Clock::today();
    int alarms = 0;
    for (cdsLouc->First(); !cdsLouc->Eof(); cdsLouc->Next()) {
        const QString code = cdsLouc->FieldByName(QStringLiteral("code")).AsString();
        LastVacancy v;
        // An expand10 that reads false means the house is not flagged as let, so it counts as
        // flagged vacant.
        v.flaggedVacant = !cdsLouc->FieldByName(QStringLiteral("expand10")).AsBoolean();
        v.vacantSince = dateOf(cdsLouc->FieldByName(QStringLiteral("expand9")));
        // One query per house, in the house's own account; only the first row, the latest tenancy,
        // is used.
        OpenSql(CurrentTenancySql(code, cdsLouc->FieldByName(QStringLiteral("ztname")).AsString()), cdsTemp);
        if (cdsTemp->RecordCount() > 0) {
            cdsTemp->First();
            v.let = true;
            v.tenancyStart = dateOf(cdsTemp->FieldByName(QStringLiteral("startdate")));
            v.idleBeforeTenancy = int(cdsTemp->FieldByName(QStringLiteral("xzts")).AsInteger());
        }
        const int days = IdleDaysInYear(year, today, v);
        const QString rate = IdleRateText(days);
        const bool alarm = IsIdleAlarm(alarmPct, rate);
        if (alarm)
            ++alarms;
        const QColor colour = alarm ? QColor(AlarmRed) : QColor(Qt::white);

        auto* b = new QToolButton(ToolBar1);
        // buttonNo_ only grows, so names stay unique across analyses while the hidden buttons
        // still exist.
        b->setObjectName(QStringLiteral("btn%1").arg(++buttonNo_));
        SetTag(b, 1);
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        b->setText(IdleButtonCaption(code, cdsLouc->FieldByName(QStringLiteral("fx")).AsString(),
                                     cdsLouc->FieldByName(QStringLiteral("mj")).AsString(), rate));
        // The colour is kept as a property so a later press can read it back.
        b->setProperty("Color", colour);
        b->setStyleSheet(buttonStyle(colour));
        // One width for the row of rooms, wider only where a caption needs it whole.
        b->setFixedWidth(std::max(137, b->sizeHint().width()));
        // The dialog watches the button's events so a press reaches RoomMouseDown.
        b->installEventFilter(this);
        ToolBar1->layout()->addWidget(b);
        b->show();
        buttons_ << b;
    }
    // Invalidating makes the room bar lay out the new buttons straight away.
    ToolBar1->layout()->invalidate();
    Panels[0]->setText(QStringLiteral("报警房间数：") + QString::number(alarms));
}

bool TfrmFw_xz::eventFilter(QObject* watched, QEvent* event)
{
    // The press is only looked at: the event still goes to the base handler, so the button handles
    // its own click as usual.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto* b = qobject_cast<QToolButton*>(watched); b && buttons_.contains(b))
            RoomMouseDown(b);
    return QDialog::eventFilter(watched, event);
}

void TfrmFw_xz::RoomMouseDown(QToolButton* button)
{
    // The window takes the button's stored colour; auto-fill is needed for the Window colour to be
    // painted.
    color_ = button->property("Color").value<QColor>();
    QPalette p = palette();
    p.setColor(QPalette::Window, color_);
    setPalette(p);
    setAutoFillBackground(true);
    button->setFocus();
}
