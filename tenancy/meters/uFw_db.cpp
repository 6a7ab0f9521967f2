/*
 * Shows one building's rooms as coloured buttons and switches a room's smart meter on or off
 * through the meter receiver. FormShow opens the meter port at 1200, hooks the receiver's status,
 * value and finished callbacks to this form, then fills the building tree. A tree click loads that
 * building's rooms and rebuilds the buttons. A press on a button makes it current_, and the pop-up
 * menu's two actions run switchRoom on it. switchRoom writes a log row before sending and keeps
 * the command in pending_, so meterFinished reports only that meter's answer; detachMeter drops
 * pending_ and the callbacks on close and in the destructor.
 */
#include "tenancy/meters/uFw_db.h"

#include "classlib/csAllClass.h"
#include "core/RowAccounts.h"
#include "core/AccountContext.h"
#include "core/BuildingTree.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Records.h"
#include "core/EditCycle.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/widgets/FlowLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Formats a date field as yyyy-MM-dd. A null or invalid date gives the fixed text "1899-12-30"
// when nullAsZeroDate is set, otherwise an empty string. The paid-until line uses the fixed text
// and the move-in line the empty one.
QString dateText(const tv::data::Field& f, bool nullAsZeroDate)
{
    if (f.IsNull() || !f.AsDateTime().isValid())
        return nullAsZeroDate ? QStringLiteral("1899-12-30") : QString();
    return f.AsDateTime().toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds the style sheet for a room button: the given colour as background by its name, for
// example "#ffffff" for white, with a grey border.
QString buttonStyle(const QColor& c)
{
    return QStringLiteral("QToolButton { background-color: %1; border: 1px solid #808080; padding: 4px; }")
        .arg(c.name());
}

} // namespace

// Reads the building's houses (flag=4, with the account clause) in bm_id order into `houses`. It
// then reads each house's active tenancy into `tenancy`, reusing that data set once per house.
QList<FwDbRoom> LoadBuildingRooms(const QString& building, tv::data::ClientDataSet* houses,
                                  tv::data::ClientDataSet* tenancy, const QString& account)
{
    QList<FwDbRoom> rooms;
    OpenSql(QStringLiteral("select expand23,expand10,zjyxq,id,code,tp,zdb,expand6 from baseinfo where flag=4 and expand7=")
                + SqlText(building) + BuildingAccountClause(account) + QStringLiteral(" order by bm_id"),
            houses);
    // Today is written as yyyyMMdd, the same form the paid-until date is turned into below, so
    // comparing the two texts orders them as dates.
    const QString today = tv::system::Clock::today().toString(QStringLiteral("yyyyMMdd"));
    for (houses->First(); !houses->Eof(); houses->Next()) {
        FwDbRoom r;
        r.houseId = houses->FieldByName(QStringLiteral("id")).AsInteger();
        const QString code = houses->FieldByName(QStringLiteral("code")).AsString();
        // roomPart is the text after the first "#": code "A#101" gives "101", and a code without
        // "#" is used whole.
        const int hash = code.indexOf(QLatin1Char('#'));
        r.roomPart = hash >= 0 ? code.mid(hash + 1) : code;
        const bool rented = houses->FieldByName(QStringLiteral("expand10")).AsBoolean();
        const QString mark = houses->FieldByName(QStringLiteral("tp")).AsString().trimmed();
        // A non-empty tp marks the house, with "(退)" in front when expand10 is set and "(订)"
        // otherwise. For example, tp "2" on a rented room 101 gives the caption "(退)101" and the
        // hint line "预退数：2".
        r.caption = mark.isEmpty() ? r.roomPart : (rented ? QStringLiteral("(退)") : QStringLiteral("(订)")) + r.roomPart;

        // By the house's id: room codes repeat from one account to the next.
        OpenSql(QStringLiteral("select zkhname,startdate,fwcode from client_into where istrue=1 and fw_id=")
                    + SqlInteger(r.houseId) + ZtAndClause,
                tenancy);
        // With no active tenancy row the room is white. With a tenancy whose paid-until date is
        // today or earlier it is red; otherwise, including a null or invalid paid-until, it is
        // MoneyGreen.
        const bool hasTenancy = tenancy->RecordCount() > 0;
        const tv::data::Field& paidUntil = houses->FieldByName(QStringLiteral("zjyxq"));
        if (!hasTenancy)
            r.color = Qt::white;
        else if (!paidUntil.IsNull() && paidUntil.AsDateTime().isValid()
                 && today >= paidUntil.AsDateTime().toString(QStringLiteral("yyyyMMdd")))
            r.color = Qt::red;
        else
            r.color = QColor(TfrmFw_db::MoneyGreen);

        // The hint has four lines, and a fifth for a marked house. Meter number, tenant and
        // move-in date are blank without a tenancy, but the paid-until line always shows a date
        // text.
        QStringList lines;
        lines << QStringLiteral("电表编号：") + (hasTenancy ? houses->FieldByName(QStringLiteral("zdb")).AsString() : QString());
        lines << QStringLiteral("租户名称：") + (hasTenancy ? tenancy->FieldByName(QStringLiteral("zkhname")).AsString() : QString());
        lines << QStringLiteral("入住日期：")
                     + (hasTenancy ? dateText(tenancy->FieldByName(QStringLiteral("startdate")), false) : QString());
        lines << QStringLiteral("租金有效：") + dateText(paidUntil, true);
        if (!mark.isEmpty())
            lines << (rented ? QStringLiteral("预退数：") : QStringLiteral("订房数：")) + mark;
        r.hint = lines.join(QLatin1Char('\n'));
        rooms << r;
    }
    return rooms;
}

TfrmFw_db::TfrmFw_db(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFw_db"));
    setWindowTitle(QStringLiteral("远程电表管理"));
    resize(960, 620);
    // color_ starts as the window background and then follows the last pressed room button,
    // readable through Color().
    color_ = palette().color(QPalette::Window);

    cdsTree = new tv::data::ClientDataSet(this);
    cdsTree->setObjectName(QStringLiteral("cdsTree"));
    cdsLouc = new tv::data::ClientDataSet(this);
    cdsLouc->setObjectName(QStringLiteral("cdsLouc"));
    cdsTemp = new tv::data::ClientDataSet(this);
    cdsTemp->setObjectName(QStringLiteral("cdsTemp"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const auto panes = tv::widgets::AddBuildingRoomPanes(this, root);
    TreeView1 = panes.tree;
    ScrollBox1 = panes.scroll;
    ToolBar1 = panes.bar;

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // Sets up four status panels: building, pressed room, vacant count and let count. PanelText
    // reads them by index 0..3 and gives an empty text outside that range.
    const int widths[4] = {300, 170, 170, 170};
    const char* texts[4] = {"当前楼栋：", "房号", "空房数：", "入住数："};
    for (int i = 0; i < 4; ++i) {
        Panels[i] = new QLabel(QString::fromUtf8(texts[i]), StatusBar1);
        Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        Panels[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(Panels[i]);
    }
    root->addWidget(StatusBar1);

    // N1 switches power on and N3 off. Both act on current_, which a mouse press on a room button
    // sets before its menu opens.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("远程通电"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("远程停电"));
    N3->setObjectName(QStringLiteral("N3"));

    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
}

// The destructor detaches too, for a form destroyed without going through done().
TfrmFw_db::~TfrmFw_db() { detachMeter(); }

QString TfrmFw_db::PanelText(int i) const { return i >= 0 && i < 4 ? Panels[i]->text() : QString(); }

void TfrmFw_db::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show the application asks for reopens the port and reloads the tree; one sent by the
    // window system does not.
    if (!e->spontaneous())
        FormShow();
}

void TfrmFw_db::done(int r)
{
    // A closed form takes no more meter answers.
    detachMeter();
    QDialog::done(r);
}

// Drops any awaited answer, the finished-signal connection and the receiver callbacks registered
// for this form.
void TfrmFw_db::detachMeter()
{
    pending_.reset();
    QObject::disconnect(finishedConn_);
    if (TCommRecv* recv = MeterReceiver())
        recv->ClearCallbacks(this);
}

void TfrmFw_db::FormShow()
{
    CloseMeterPortIfSet();
    // Any failure while opening the port or hooking the receiver is swallowed, so the building
    // tree below still loads.
    try {
        if (MeterComPort.isEmpty()) {
            tv::core::Info(QStringLiteral("智能电表端口没设置，请到[基础设置]功能设置！"));
        } else {
            QString error;
            if (!OpenMeterPort(MeterComPort, 1200, error)) {
                tv::core::Info(QStringLiteral("打开智能电表端口失败！") + QLatin1Char('\n') + error);
            } else {
                TCommRecv* recv = MeterReceiver();
                recv->SetOnStatus(this, [this](const QString& t) { meterStatus(t); });
                recv->SetOnValue(this, [this](const QString& t) { meterValue(t); });
                // The previous finished connection is dropped before the new one is made, so
                // showing the form again does not report each answer twice.
                QObject::disconnect(finishedConn_);
                finishedConn_ = connect(recv, &TCommRecv::requestFinished, this, &TfrmFw_db::meterFinished);
            }
        }
    } catch (...) {
    }
    // At the head office each account's buildings stand under the account:
    // two accounts' building "A" are two buildings, each with its own rooms.
    OpenSql(QStringLiteral("select id,flag,expand4,ztname from baseinfo where flag=16") + ZtAndClause
                + QStringLiteral(" order by ztname,id"),
            cdsTree);
    FillBuildingTree(TreeView1, *cdsTree);
}

void TfrmFw_db::TreeView1Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    QString account;
    const QString building = BuildingOfNode(node, &account);
    if (building.isEmpty() && !account.isEmpty())
        return; // an account's node: its buildings are below it
    // Everything is read before the buttons change: a read that fails leaves
    // the building shown before as it was.
    const QList<FwDbRoom> rooms = LoadBuildingRooms(building, cdsLouc, cdsTemp, account);
    // Counts the building's houses whose expand10 equals the given text: "0" for vacant, "1" for
    // let. An empty result gives "0". This reuses cdsTemp, which LoadBuildingRooms filled.
    auto count = [&](const char* rented) {
        OpenSql(QStringLiteral("select count(*) from baseinfo where flag=4 and expand10=%1 and expand7=")
                        .arg(QLatin1String(rented))
                    + SqlText(building) + BuildingAccountClause(account),
                cdsTemp);
        return cdsTemp->RecordCount() > 0 ? cdsTemp->Fields(0).AsString() : QStringLiteral("0");
    };
    const QString vacant = count("0");
    const QString let = count("1");

    // Old buttons are hidden and the new ones appended. current_ is cleared because it may be one
    // of the hidden buttons.
    for (QToolButton* b : buttons_)
        b->hide();
    current_ = nullptr;
    building_ = tv::core::WithAccount(building, account);
    for (const FwDbRoom& r : rooms)
        buttons_ << makeButton(r);
    // Makes the flow layout lay the bar out again after buttons were hidden and added.
    ToolBar1->layout()->invalidate();
    Panels[0]->setText(QStringLiteral("当前楼栋：") + building_);
    Panels[2]->setText(QStringLiteral("空房数：") + vacant);
    Panels[3]->setText(QStringLiteral("入住数：") + let);
}

// Each button carries "Color", "roomPart" and "houseId" as properties; RoomMouseDown reads the
// colour and switchRoom the house id. Names run btn1, btn2, … across buildings through buttonNo_.
QToolButton* TfrmFw_db::makeButton(const FwDbRoom& room)
{
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(QStringLiteral("btn%1").arg(++buttonNo_));
    b->setText(room.caption);
    b->setToolTip(room.hint);
    b->setProperty("Color", room.color);
    b->setProperty("roomPart", room.roomPart);
    b->setProperty("houseId", room.houseId);
    SetTag(b, 1);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(90, 48);
    b->setStyleSheet(buttonStyle(room.color));
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    b->installEventFilter(this);
    connect(b, &QWidget::customContextMenuRequested, this,
            [this, b](const QPoint& p) { PopupMenu1->popup(b->mapToGlobal(p)); });
    ToolBar1->layout()->addWidget(b);
    b->show();
    return b;
}

// Reacts only to presses on this form's room buttons. The event still goes on to the base class,
// so the button handles it as usual.
bool TfrmFw_db::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        if (auto* b = qobject_cast<QToolButton*>(watched); b && buttons_.contains(b))
            RoomMouseDown(b);
    return QDialog::eventFilter(watched, event);
}

// Shows the room in panel 1, paints the whole dialog in the room's colour and makes the button
// current_.
void TfrmFw_db::RoomMouseDown(QToolButton* button)
{
    Panels[1]->setText(button->text());
    color_ = button->property("Color").value<QColor>();
    QPalette p = palette();
    p.setColor(QPalette::Window, color_);
    setPalette(p);
    setAutoFillBackground(true);
    current_ = button;
}

void TfrmFw_db::N1Click() { switchRoom(true); }
void TfrmFw_db::N3Click() { switchRoom(false); }

// Each check stops the switch with a message: no current room, house not found by id, no meter
// number, or no meter line or no buildable frame. Only then come the log row and the send.
void TfrmFw_db::switchRoom(bool on)
{
    if (!current_) {
        tv::core::Info(QStringLiteral("没有要处理的数据！"));
        return;
    }
    // The house behind the button, by its id: room codes need not follow the building.
    const qint64 houseId = current_->property("houseId").toLongLong();
    OpenSql(QStringLiteral("select id,zdb,code,ztname from baseinfo where flag=4 and id=") + SqlInteger(houseId) + ZtAndClause,
            cdsTemp);
    if (cdsTemp->RecordCount() == 0) {
        tv::core::Info(QStringLiteral("没有要处理的数据！"));
        return;
    }
    const QString meterNo = cdsTemp->FieldByName(QStringLiteral("zdb")).AsString().trimmed();
    const QString roomCode = cdsTemp->FieldByName(QStringLiteral("code")).AsString();
    const QString account = cdsTemp->FieldByName(QStringLiteral("ztname")).AsString();   // the house's, for its log row
    if (meterNo.isEmpty()) {
        tv::core::Info(QStringLiteral("没设置该房号对应的电表编号，请设置后再处理！"));
        return;
    }
    // What would refuse the command refuses it before its trace is written.
    QString error;
    QByteArray frame;
    if (!MeterLine())
        error = QStringLiteral("通讯组件未创建");
    else
        zdb::BuildWriteFrame(meterNo, QString::fromLatin1(on ? zdb::CommandPowerOn : zdb::CommandPowerOff), frame, error);
    if (!error.isEmpty()) {
        tv::core::Info(error);
        return;
    }
    // Switching a tenant's power must be traceable (who, which room, when):
    // the row is written first, so no command goes without it. A server that
    // cannot be reached stops the switch here (the application tells why).
    const QString action = on ? QStringLiteral("远程通电") : QStringLiteral("远程停电");
    // Takes the tenant from the active tenancy, or an empty name in the log row when there is
    // none.
    OpenSql(QStringLiteral("select zkhname from client_into where istrue=1 and fw_id=") + SqlInteger(houseId) + ZtAndClause,
            cdsTemp);
    cdsTemp->First();
    const QString tenant = cdsTemp->IsEmpty() ? QString() : cdsTemp->FieldByName(QStringLiteral("zkhname")).AsString();
    const auto logRow = [&](const QString& what) {
        // The row names this window, whatever function ran before it.
        const FunctionCodeScope title(FunctionCode, QStringLiteral("远程电表管理"));
        ExecSql(LogInsertSql(what, roomCode, tenant, account));
    };
    {
        logRow(action);
    }
    const bool sent = on ? MeterPowerOn(meterNo, error) : MeterPowerOff(meterNo, error);
    if (!sent) {
        // The port refused the command after its row was written: the log
        // says that it never went out.
        try {
            // The second row is written inside try, so a failure there is added to the send error
            // rather than lost, and one message shows both.
            logRow(action + QStringLiteral("未发出"));
        } catch (const std::exception& e) {
            error += QLatin1Char('\n') + QString::fromUtf8(e.what());
        }
        tv::core::Info(error);
        return;
    }
    // Remembers the meter, the button text and the direction. A second switch before the answer
    // replaces the first one, so only the latest is reported.
    pending_ = PendingSwitch{meterNo, current_->text(), on};
}

void TfrmFw_db::meterStatus(const QString&) {}

void TfrmFw_db::meterValue(const QString& text) { tv::ui::Dialogs::plain(text); }

// Ignores answers when nothing is awaited, when the control code is not 0x04, or when they come
// from another meter. pending_ is cleared before any message, so a later answer from the same
// meter is ignored.
void TfrmFw_db::meterFinished(const QString& meterNo, quint8 control, MeterOutcome outcome, const QString& text)
{
    if (!pending_ || control != 0x04 || meterNo != pending_->meterNo)
        return;
    const PendingSwitch s = *pending_;
    pending_.reset();
    switch (outcome) {
    case MeterOutcome::Answered:
        tv::core::Info(s.caption + (s.on ? QStringLiteral("房号已通电处理！") : QStringLiteral("房号已停电处理！")));
        break;
    case MeterOutcome::Refused:
        tv::core::Info(text);
        break;
    case MeterOutcome::TimedOut:
        break; // the value callback has shown "电表异常"
    case MeterOutcome::Superseded:
        tv::core::Info(s.caption + QStringLiteral("房号：") + text);
        break;
    }
}

// Registers "TfrmFw_db"; each open makes a new form that is deleted later once it finishes.
void RegisterMeterSwitchingForm()
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmFw_db"), [] {
        auto* form = new TfrmFw_db;
        // Freed once it closed (its meter callbacks are cleared then).
        QObject::connect(form, &QDialog::finished, form, &QObject::deleteLater);
        return form;
    });
}
