/*
 * Builds the home page shown in the main window's MDI area: a tab control whose first tab is a
 * flow chart of buttons, link labels and three rate bars, and whose seven other tabs are alarm
 * lists, each a read-only grid over its own data set. Flow buttons trigger main-window actions by
 * object name or open forms by class name; link labels switch tabs, and each tab change reloads
 * that tab's list with an SQL query limited to the current account through ZtAndClause or
 * ZtAliasClause. The constructor builds both kinds of page and computes the rates once;
 * RefreshDashboardCounts fills the link counters and starts the main window's reconnect timer.
 * RegisterHomePage hands creation, counting and reconnecting to the core as hooks, and the scalar
 * queries share the data module's cdsPublic and cdsTemp.
 */
#include "uMain_tp.h"

#include "CoreUi.h"
#include "DataModule.h"
#include "DataModule_Sql.h"
#include "FormRegistry.h"
#include "IntegrityRule.h"
#include "Reconnect.h"
#include "Session.h"
#include "SqlText.h"
#include "uMain.h"

#include "classlib/csAllClass.h"
#include "classlib/csDatetimeBase.h"
#include "classlib/csForm.h"
#include "platform/system/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/ChnCalendar.h"

#include <QAction>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <QScrollArea>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// The first page constructed; cleared by that page's destructor. CreateHomePage returns it when no
// main window is given.
TfrmMain_tp* frmMain_tp = nullptr;

using tv::widgets::CellStyle;
using tv::widgets::FooterSummary;
using tv::widgets::GridColumn;
using tv::widgets::SummaryKind;

namespace {

// Link colours of the flow page and the arrow colours of the flow chart.
const QColor kMaroon(128, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);

// Styles handed out by pointer from IdleDaysStyle and GradeStyle; as file-level constants they
// stay valid for as long as any grid paints.
const CellStyle kYellow{QStringLiteral("yellow"), QColor(255, 255, 0), QColor()};
const CellStyle kRed{QStringLiteral("red"), QColor(255, 0, 0), QColor()};
const CellStyle kMoneyGreen{QStringLiteral("moneyGreen"), QColor(0xC0, 0xDC, 0xC0), QColor()};

// Today as the queries want it: 'yyyy-mm-dd' between single quotes.
QString quotedToday()
{
    // The date is formatted yyyy-MM-dd and then wrapped by SqlText, ready for cast(convert(...))
    // and DateDiff in the queries below.
    return SqlText(tv::system::Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
}

// This month as yyyymm (digits only, so it goes into SQL bare).
QString thisMonth()
{
    return tv::system::Clock::today().toString(QStringLiteral("yyyyMM"));
}

// Its day() gives the number of days in this month, and the date itself drives the last-days test
// of the collection rate.
QDate lastDayOfMonth()
{
    return GetAllClass()->DatetimePart->LastDayOfMonth(tv::system::Clock::today());
}

// Field 0 of the first row of a query into the data module's cdsPublic.
tv::data::Field& scalar(const QString& sql)
{
    // The result lands in the shared cdsPublic, so the returned Field refers into a data set the
    // next scalar call reopens; callers read the value at once, as in scalar(...).AsFloat().
    OpenSql(sql, DM->cdsPublic);
    // A query that yields no columns is reported as a data-set error instead of reading field 0.
    if (DM->cdsPublic->FieldCount() == 0)
        throw tv::data::DataSetError(QStringLiteral("字段序号超出范围"));
    DM->cdsPublic->First();
    return DM->cdsPublic->Fields(0);
}

// A number formatted "0.0000" and read back.
double round4(double v)
{
    // Example: 0.123456 becomes the text "0.1235" and then 0.1235, so a rate times 100 carries at
    // most two decimals.
    return QString::number(v, 'f', 4).toDouble();
}

// "[" + value in the general format + "%]"
QString percentText(double v)
{
    // Up to 15 significant digits, with no fixed count of decimals.
    return QStringLiteral("[") + QString::number(v, 'g', 15) + QStringLiteral("%]");
}

// A bar shows rate + 0.01 rounded to the nearest whole number (halves to
// even), kept inside its range.
void setBar(QProgressBar* bar, double percent)
{
    // Examples: 94.5 becomes 94.51 and rounds to 95; 94.49 becomes 94.5, which rounds to the even
    // 94; 130 is held at 100 on a 0..100 bar.
    const double pos = std::nearbyint(percent + 0.01);
    bar->setValue(int(std::clamp(pos, double(bar->minimum()), double(bar->maximum()))));
}

// autoFillBackground is needed for the Window colour to be painted behind the label text.
void setRed(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::red);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

// Surrounding spaces are allowed; any other non-numeric text throws, and in FormShow that error
// reaches the error box. Example: " 15 " gives 15.
double numberSetting(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("“%1”不是有效的数值").arg(text).toStdString());
    return v;
}

QString settleDaysCondition(const QString& today)
{
    // A negative setting gives that many days of grace after the paid-until date.
    const int days = SqlInteger(SettleAdvanceDays).toInt();
    // Zero or a positive setting gives the plain condition and its number is not used; example: -2
    // gives "DATEDIFF(day, zjyxq+2, ...)>0", so a house counts as overdue only from the third day
    // after its paid-until date.
    if (days >= 0)
        return QStringLiteral(" and DATEDIFF(day, zjyxq, cast(convert(char(10), ") + today
               + QStringLiteral(", 126) as datetime))>0");
    return QStringLiteral(" and DATEDIFF(day, zjyxq+") + QString::number(-days)
           + QStringLiteral(", cast(convert(char(10), ") + today + QStringLiteral(", 126) as datetime))>0");
}

// Handlers reached from the event loop: an error ends the handler and reaches
// the operator in the error box (an exception must not cross the loop).
template <class F>
void guarded(F f)
{
    // Only errors derived from std::exception are caught and shown; whatever the handler did
    // before the error stays done.
    try {
        f();
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
    }
}

QFont songFont(int px, bool underline = false)
{
    // Sizes are set in pixels, so text keeps matching the fixed pixel geometries used on the flow
    // page.
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(px);
    f.setUnderline(underline);
    return f;
}

// The flow chart's lines and texts under the flow buttons.
class FlowCanvas : public QWidget {
public:
    // page_ must outlive the canvas; the canvas is a descendant of the page, so Qt deletes it
    // first.
    explicit FlowCanvas(TfrmMain_tp* page, QWidget* parent) : QWidget(parent), page_(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        auto pen = [&](const QColor& c, Qt::PenStyle s) {
            QPen pen(c, 3, s);
            p.setPen(pen);
            p.setBrush(c);
        };
        // RzBitBtn15 and bitPlcb share one rectangle and FormShow makes exactly one of them
        // visible; the arrows attach to whichever is shown.
        QWidget* reading = page_->RzBitBtn15->isVisible() ? static_cast<QWidget*>(page_->RzBitBtn15)
                                                          : static_cast<QWidget*>(page_->bitPlcb);
        // Every rectangle is in the canvas's coordinates, because the flow buttons and Label3 are
        // children of the canvas.
        const QRect lr = page_->RzBitBtn17->geometry();
        const QRect fw = page_->RzBitBtn8->geometry();
        const QRect ld = page_->RzBitBtn1->geometry();
        const QRect cb = reading->geometry();
        const QRect sf = page_->RzBitBtn3->geometry();
        const QRect dy = page_->Label3->geometry();
        const QRect zt = page_->btn_zt->geometry();

        // Blue solid arrows chain the main flow left to right, each from the right edge of one box
        // to the left edge of the next at mid-height.
        pen(kBlue, Qt::SolidLine);
        arrow(p, QPoint(lr.right(), lr.center().y()), QPoint(fw.left(), fw.center().y()));
        arrow(p, QPoint(fw.right(), fw.center().y()), QPoint(cb.left(), cb.center().y()));
        arrow(p, QPoint(cb.right(), cb.center().y()), QPoint(sf.left(), sf.center().y()));
        arrow(p, QPoint(sf.right(), sf.center().y()), QPoint(dy.left(), dy.center().y()));
        p.setFont(songFont(12));
        p.drawText(QPoint(cb.right() + 6, cb.center().y() - 8), QStringLiteral("收到租户的房费了"));
        p.drawText(QPoint(cb.right() + 6, cb.center().y() + 20), QStringLiteral("到租户交钱点收费"));

        // A dashed blue arrow runs down from the upper box to the house box.
        pen(kBlue, Qt::DashDotLine);
        arrow(p, QPoint(ld.center().x(), ld.bottom()), QPoint(fw.center().x(), fw.top()));

        // Two black dash-dotted loops leave the payment box: one 30 px above the boxes back to the
        // reading box, one 40 px below back to the house box; the polylines are drawn unfilled and
        // only each loop's last leg carries a filled head.
        pen(Qt::black, Qt::DashDotLine);
        const int top = sf.top() - 30;
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon({QPoint(sf.center().x(), sf.top()), QPoint(sf.center().x(), top),
                                 QPoint(cb.center().x(), top)}));
        p.setBrush(Qt::black);
        arrow(p, QPoint(cb.center().x(), top), QPoint(cb.center().x(), cb.top()));
        p.drawText(QPoint(cb.center().x() + 6, top - 6), QStringLiteral("如不退房，则继续每月抄表"));
        const int bottom = sf.bottom() + 40;
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygon({QPoint(sf.center().x(), sf.bottom()), QPoint(sf.center().x(), bottom),
                                 QPoint(fw.center().x(), bottom)}));
        p.setBrush(Qt::black);
        arrow(p, QPoint(fw.center().x(), bottom), QPoint(fw.center().x(), fw.bottom()));
        p.drawText(QPoint(fw.center().x() + 6, bottom + 18), QStringLiteral("如果退房，进入房屋信息功能点退房处理"));

        // A plain teal line without a head, from 20 px left of the house box's bottom centre to
        // the top of the mid-term button.
        pen(kTeal, Qt::DashDotLine);
        p.drawLine(QPoint(fw.center().x() - 20, fw.bottom()), QPoint(zt.center().x(), zt.top()));
        p.drawText(QPoint(zt.right() + 8, zt.center().y() + 5), QStringLiteral("每月收租、入住、退房以外的其他中途发生的收费情况"));
    }

private:
    // The head sits at to: the reversed line gives the direction back towards from, and two points
    // 10 px along it at ±0.45 rad form a triangle filled with the current brush. Example: for an
    // arrow pointing right the two points lie about 9 px left of to and about 4 px above and below
    // it.
    static void arrow(QPainter& p, QPoint from, QPoint to)
    {
        p.drawLine(from, to);
        const QLineF line(to, from);
        const double angle = std::atan2(-line.dy(), line.dx());
        const double a = 0.45;
        const double len = 10;
        QPointF p1 = to + QPointF(std::cos(angle + a) * len, -std::sin(angle + a) * len);
        QPointF p2 = to + QPointF(std::cos(angle - a) * len, -std::sin(angle - a) * len);
        p.drawPolygon(QPolygonF({QPointF(to), p1, p2}));
    }

    TfrmMain_tp* page_;
};

} // namespace

// --- construction ---------------------------------------------------------------------

TfrmMain_tp::TfrmMain_tp(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain_tp"));
    setWindowTitle(QStringLiteral("主页..."));
    setFont(songFont(12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Only the first page registers globally, the same rule frmMain follows.
    if (!frmMain_tp)
        frmMain_tp = this;
    // The page filters its own events, so eventFilter sees the ParentChange that arrives when the
    // MDI area adopts it.
    installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 38px; width: 117px; }"));
    column->addWidget(RzPageControl1);

    // Tabs appear in the order added here; RzPageControl1Change and eventFilter pick pages by
    // pointer, not index, so reordering tabs needs no change there.
    auto page = [this](QWidget*& member, const char* name, const char* caption) {
        member = new QWidget(RzPageControl1);
        member->setObjectName(QString::fromLatin1(name));
        RzPageControl1->addTab(member, QString::fromUtf8(caption));
    };
    page(TabSheet2, "TabSheet2", "业务流程");
    page(TabSheet3, "TabSheet3", "空房报警");
    page(TabSheet5, "TabSheet5", "入住退房");
    page(TabSheet4, "TabSheet4", "欠费报警");
    page(TabSheet1, "TabSheet1", "合同到期");
    page(TabSheet6, "TabSheet6", "业主支出");
    page(TabSheet7, "TabSheet7", "固定支出");
    page(TabSheet8, "TabSheet8", "业主合同到期");

    // A named style applied to whole columns: the arrears days on TabSheet4 and the contract start
    // on TabSheet1.
    ContentStyle = CellStyle{QStringLiteral("ContentStyle"), QColor(0, 255, 255), kBlue};

    buildFlowPage();
    buildAlarmPages();

    // Both run here, once, after every widget above exists, since FormShow reads and changes the
    // grids' columns and the flow buttons.
    FormCreate();
    // The window is shown once, when it is created.
    FormShow();
    // Connected only after FormShow, so its switch to TabSheet2 does not start a tab load; errors
    // from any later load are shown by guarded.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this] { guarded([this] { RzPageControl1Change(); }); });
}

void TfrmMain_tp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The calendar is reset on every showing, not only the first, so a page shown again after
    // midnight shows the new day.
    DateTimePicker1->setDateTime(tv::system::Clock::now());
}

TfrmMain_tp::~TfrmMain_tp()
{
    if (frmMain_tp == this)
        frmMain_tp = nullptr;
}

// The data source is parented to the page rather than to the set, so makeGrid finds it among the
// page's direct children; its name must be "ds" followed by what follows "cds" in the set's name.
TfrmMain_tp::DataSet* TfrmMain_tp::makeDataSet(const char* name, const char* source)
{
    auto* ds = new DataSet(this);
    ds->setObjectName(QString::fromLatin1(name));
    auto* src = new tv::widgets::DataSource(ds, this);
    src->setObjectName(QString::fromLatin1(source));
    return ds;
}

TfrmMain_tp::Grid* TfrmMain_tp::makeGrid(QWidget* page, const char* name, DataSet* ds)
{
    auto* grid = new Grid(page);
    grid->setObjectName(QString::fromLatin1(name));
    // Example: for "cdsKf" mid(3) is "Kf", so the grid binds to "dsKf"; the binding depends on
    // makeDataSet being called with such a name pair.
    grid->setDataSource(findChild<tv::widgets::DataSource*>(
        QStringLiteral("ds") + ds->objectName().mid(3), Qt::FindDirectChildrenOnly));
    // Every alarm grid is read-only, selects whole rows and shows a footer for the summaries added
    // later.
    grid->setEditable(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setHideSelection(true);
    grid->setFooterVisible(true);
    return grid;
}

void TfrmMain_tp::buildFlowPage()
{
    // The page scrolls when the window is smaller than the flow chart.
    auto* pageLayout = new QVBoxLayout(TabSheet2);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(TabSheet2);
    scroll->setObjectName(QStringLiteral("FlowScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    pageLayout->addWidget(scroll);
    // Created without a parent; setWidget below reparents it into the scroll area.
    QWidget* p = new QWidget;
    p->setObjectName(QStringLiteral("FlowContent"));
    // 780×570 is the area the fixed rectangles below fill; the scroll area shows bars when the tab
    // is smaller.
    p->setMinimumSize(780, 570);
    p->setAutoFillBackground(true);
    QPalette white = p->palette();
    white.setColor(QPalette::Window, Qt::white);
    p->setPalette(white);
    scroll->setWidget(p);
    auto button = [p](QPushButton*& member, const char* name, const char* caption, QRect geometry) {
        member = new QPushButton(QString::fromUtf8(caption), p);
        member->setObjectName(QString::fromLatin1(name));
        member->setGeometry(geometry);
    };
    // Positions below are absolute pixel rectangles inside p; no layout arranges them.
    DateTimePicker1 = new tv::widgets::ChnCalendar(p);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setGeometry(10, 8, 260, 52);
    RxClock1 = new tv::widgets::RunningClock(p);
    RxClock1->setObjectName(QStringLiteral("RxClock1"));
    RxClock1->setFont(songFont(27));
    RxClock1->setStyleSheet(QStringLiteral("color: purple;"));
    RxClock1->setGeometry(280, 12, 160, 40);

    button(RzBitBtn5, "RzBitBtn5", "信息综合查询", QRect(10, 84, 110, 32));
    button(btn_qtsr, "btn_qtsr", "其他收入", QRect(130, 84, 90, 32));
    button(btn_qtzc, "btn_qtzc", "其他支出", QRect(230, 84, 90, 32));
    button(btn_dx, "btn_dx", "短信平台", QRect(330, 84, 90, 32));
    button(btn_khsj, "btn_khsj", "客户事件", QRect(430, 84, 90, 32));
    button(btn_zndb, "btn_zndb", "电表控制", QRect(530, 84, 90, 32));

    // One rate row: caption at x 470, a 0..100 bar without text at 560 and its value label at 666,
    // all on line y; the value keeps "[99%]" until FormShow computes it, or when that computation
    // stops first.
    auto rate = [p](QLabel*& caption, const char* captionName, const char* text, QProgressBar*& bar,
                    const char* barName, QLabel*& value, const char* valueName, int y) {
        caption = new QLabel(QString::fromUtf8(text), p);
        caption->setObjectName(QString::fromLatin1(captionName));
        caption->setGeometry(470, y, 90, 20);
        bar = new QProgressBar(p);
        bar->setObjectName(QString::fromLatin1(barName));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setGeometry(560, y + 3, 100, 14);
        value = new QLabel(QStringLiteral("[99%]"), p);
        value->setObjectName(QString::fromLatin1(valueName));
        value->setGeometry(666, y, 100, 20);
    };
    rate(Label5, "Label5", "下月收租率：", ProgressBar1, "ProgressBar1", lab_szl, "lab_szl", 8);
    rate(lab_xz, "lab_xz", "本月闲置率：", pb_xz, "pb_xz", lab_xz1, "lab_xz1", 32);
    rate(lab_khsj, "lab_khsj", "今天未开门：", pb_khsj, "pb_khsj", lab_khsj1, "lab_khsj1", 56);

    // Link labels look like underlined hyperlinks at y 124, 125 px apart; clicks reach
    // eventFilter, which switches to the matching alarm tab, and RefreshDashboardCounts replaces
    // their texts with counts.
    auto link = [this, p](QLabel*& member, const char* name, const char* text, const QColor& colour, int x) {
        member = new QLabel(QString::fromUtf8(text), p);
        member->setObjectName(QString::fromLatin1(name));
        member->setFont(songFont(14, true));
        QPalette pal = member->palette();
        pal.setColor(QPalette::WindowText, colour);
        member->setPalette(pal);
        member->setCursor(Qt::PointingHandCursor);
        member->setGeometry(x, 124, 122, 22);
        member->installEventFilter(this);
    };
    link(Label12, "Label12", "空房数：", kMaroon, 10);
    link(Label4, "Label4", "欠费提醒：", kMaroon, 135);
    link(Label10, "Label10", "合同到期：", kMaroon, 260);
    link(Label13, "Label13", "固定支出：", Qt::red, 385);
    link(Label1, "Label1", "业主支出：", Qt::red, 510);
    link(Label14, "Label14", "业主合同到期:", Qt::red, 635);

    // The canvas spans y 150 to 534 of p; the flow buttons are its own children, so its paintEvent
    // draws the lines under them using their geometry.
    auto* canvas = new FlowCanvas(this, p);
    canvas->setObjectName(QStringLiteral("FlowChart"));
    canvas->setGeometry(0, 150, 780, 384);
    canvas->lower();
    QWidget* c = canvas;
    auto flow = [c](QPushButton*& member, const char* name, const char* caption, QRect geometry) {
        member = new QPushButton(QString::fromUtf8(caption), c);
        member->setObjectName(QString::fromLatin1(name));
        member->setGeometry(geometry);
    };
    flow(RzBitBtn17, "RzBitBtn17", "客户资料", QRect(20, 150, 100, 60));
    flow(RzBitBtn1, "RzBitBtn1", "房屋楼栋", QRect(170, 20, 100, 60));
    flow(RzBitBtn8, "RzBitBtn8", "房屋信息", QRect(170, 150, 100, 60));
    // Both reading buttons take the same rectangle; FormShow hides the one not in use.
    flow(RzBitBtn15, "RzBitBtn15", "每月抄表", QRect(340, 150, 100, 60));
    flow(bitPlcb, "bitPlcb", "批量抄表", QRect(340, 150, 100, 60));
    flow(RzBitBtn3, "RzBitBtn3", "租户交钱", QRect(570, 150, 100, 60));
    flow(btn_zt, "btn_zt", "中途补交费用", QRect(120, 330, 110, 40));
    Label3 = new QLabel(c);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("打印收费单"));
    Label3->setFont(songFont(14));
    Label3->setAlignment(Qt::AlignCenter);
    // A 30 px wide, 140 px tall label: FormCreate puts one character per line so the caption reads
    // vertically.
    Label3->setGeometry(720, 110, 30, 140);

    // Sits below the canvas, at y 540; clicks are handled in eventFilter, which opens its form
    // through guarded.
    Label21 = new QLabel(QStringLiteral("★系统错误智能识别【建议经常点击查看】★"), p);
    Label21->setObjectName(QStringLiteral("Label21"));
    Label21->setFont(songFont(14, true));
    Label21->setCursor(Qt::PointingHandCursor);
    Label21->setGeometry(10, 540, 420, 24);
    Label21->installEventFilter(this);

    // These buttons trigger main-window actions by object name, and do nothing when frmMain or the
    // named action is missing.
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { runMainAction("act_client_fh"); });
    connect(btn_qtsr, &QPushButton::clicked, this, [this] { runMainAction("act_other_sbpc"); });
    connect(btn_qtzc, &QPushButton::clicked, this, [this] { runMainAction("act_other_wh"); });
    connect(btn_khsj, &QPushButton::clicked, this, [this] { runMainAction("act_other_khsj"); });
    connect(RzBitBtn17, &QPushButton::clicked, this, [this] { runMainAction("act_client_lr"); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { runMainAction("act_base_add"); });
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] { runMainAction("act_client_fw"); });
    connect(RzBitBtn15, &QPushButton::clicked, this, [this] { runMainAction("act_sf_cb"); });
    connect(bitPlcb, &QPushButton::clicked, this, [this] { runMainAction("act_plcb"); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { runMainAction("act_sf"); });
    // Handlers that open forms or menus run inside guarded, so an exception is shown instead of
    // leaving the slot.
    connect(btn_dx, &QPushButton::clicked, this, [this] { guarded([this] { btn_dxClick(); }); });
    connect(btn_zndb, &QPushButton::clicked, this, [this] { guarded([this] { btn_zndbClick(); }); });
    connect(btn_zt, &QPushButton::clicked, this, [this] { guarded([this] { btn_ztClick(); }); });
}

void TfrmMain_tp::buildAlarmPages()
{
    // Each set gets its "ds" source here; the grids below bind to these sources by name.
    cdsKf = makeDataSet("cdsKf", "dsKf");
    cdsRz = makeDataSet("cdsRz", "dsRz");
    cdsTf = makeDataSet("cdsTf", "dsTf");
    cdsQzbj = makeDataSet("cdsQzbj", "dsQzbj");
    cdsStat1 = makeDataSet("cdsStat1", "dsStat1");
    cdsBill = makeDataSet("cdsBill", "dsBill");
    cdsDq = makeDataSet("cdsDq", "dsDq");
    cdsyz_bj = makeDataSet("cdsyz_bj", "dsyz_bj");
    cdsGdzc_bj = makeDataSet("cdsGdzc_bj", "dsGdzc_bj");
    cdsYzht_dq = makeDataSet("cdsYzht_dq", "dsYzht_dq");

    // Phone, ID-number and bank-account columns as wide as their longest values.
    auto fitted = [](Grid* g, GridColumn c) {
        // Example: for a phone column the width is the text width of thirteen '8' characters plus
        // 16 px, or the column's own width when that is larger; other captions keep their width.
        const int digits = c.caption == QStringLiteral("联系电话")   ? 13
                           : c.caption == QStringLiteral("身份证号") ? 18
                           : c.caption == QStringLiteral("银行帐号") ? 21
                                                                     : 0;
        if (digits > 0)
            c.width = std::max(c.width, g->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('8'))) + 16);
        // Returns the new column's index, kept by callers for footers, styles and later caption
        // changes.
        return g->addColumn(c);
    };
    // col binds a field directly; lookup shows listField from the row of list whose keyField
    // equals this row's field value.
    auto col = [fitted](Grid* g, const char* caption, const char* field, QString format = QString(),
                        bool visible = true) {
        GridColumn c;
        c.caption = QString::fromUtf8(caption);
        c.fieldName = QString::fromLatin1(field);
        c.displayFormat = format;
        c.visible = visible;
        return fitted(g, c);
    };
    auto lookup = [fitted](Grid* g, const char* caption, const char* field, DataSet* list, const char* key,
                     const char* shown, bool visible = true) {
        GridColumn c;
        c.caption = QString::fromUtf8(caption);
        c.fieldName = QString::fromLatin1(field);
        c.visible = visible;
        // Creates an object of the pointee type of c.lookup, whatever shared pointer type
        // GridColumn declares there.
        c.lookup = std::make_shared<std::remove_reference_t<decltype(*c.lookup)>>();
        c.lookup->dataSet = list;
        c.lookup->keyField = QString::fromLatin1(key);
        c.lookup->listField = QString::fromLatin1(shown);
        return fitted(g, c);
    };
    // Each footer summary names its column by index, which is why the indexes returned by col and
    // lookup are kept.
    auto sum = [](Grid* g, int column, SummaryKind kind, const char* format) {
        g->addSummary(FooterSummary{column, kind, QString::fromUtf8(format)});
    };
    // A row under the grid with one export button, held at the left by the stretch.
    auto exportPanel = [](QWidget* page, QVBoxLayout* layout, QPushButton*& button, const char* name) {
        auto* panel = new QWidget(page);
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(4, 2, 4, 2);
        button = new QPushButton(QStringLiteral("导出"), panel);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
        row->addStretch(1);
        layout->addWidget(panel);
    };
    // The display format shared by every date column below.
    const QString date = QStringLiteral("yyyy-MM-dd");

    // 空房报警
    {
        auto* layout = new QVBoxLayout(TabSheet3);
        Grid* g = cxGridDBTableView1 = makeGrid(TabSheet3, "cxGridDBTableView1", cdsKf);
        const int code = col(g, "房号", "code");
        const int out = col(g, "退房日期", "expand9", date);
        col(g, "闲置天数", "xzts");
        // Without a data module the house-type lookup has no list to read from.
        lookup(g, "房屋类型", "expand8", DM ? DM->cdsHx : nullptr, "id", "code");
        col(g, "面积", "mj");
        const int rent = col(g, "每月租金", "myzj");
        // Eight fee columns captioned with their field names for now; FormShow renames them from
        // the FeeName settings.
        for (const char* f : {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"})
            col(g, f, f);
        col(g, "详细说明", "expand20");
        sum(g, code, SummaryKind::Count, "空房数：");
        sum(g, out, SummaryKind::Count, "");
        sum(g, rent, SummaryKind::Sum, "0");
        // Only the idle-days column is coloured; every other cell keeps the default style.
        g->setOnGetContentStyle([](Grid& view, int row, int column) -> const CellStyle* {
            if (view.column(column).fieldName != QLatin1String("xzts"))
                return nullptr;
            return IdleDaysStyle(view.displayText(row, column));
        });
        layout->addWidget(g, 1);
        // The note spells out the same thresholds IdleDaysStyle applies.
        auto* note = new QLabel(QStringLiteral("闲置报警标准：5天>=闲置天数>3天为黄色、闲置天数>5天为红色。"), TabSheet3);
        note->setObjectName(QStringLiteral("Panel_kf"));
        layout->addWidget(note);
    }

    // 入住退房
    {
        auto* layout = new QVBoxLayout(TabSheet5);
        // Tenancies started and tenancies ended, one grid each, stacked in a vertical splitter the
        // operator can resize.
        auto* split = new QSplitter(Qt::Vertical, TabSheet5);
        layout->addWidget(split);
        // Builds one date-range box and hands back its two date edits and its button through the
        // reference parameters.
        auto searchBox = [](QWidget* parent, const char* title, QDateEdit*& from, const char* fromName,
                            QDateEdit*& to, const char* toName, QPushButton*& button, const char* buttonName,
                            const char* buttonCaption) {
            auto* box = new QGroupBox(QString::fromUtf8(title), parent);
            auto* row = new QHBoxLayout(box);
            row->addWidget(new QLabel(QStringLiteral("开始日期"), box));
            from = new QDateEdit(box);
            from->setObjectName(QString::fromLatin1(fromName));
            from->setCalendarPopup(true);
            from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            row->addWidget(from);
            row->addWidget(new QLabel(QStringLiteral("结束日期"), box));
            to = new QDateEdit(box);
            to->setObjectName(QString::fromLatin1(toName));
            to->setCalendarPopup(true);
            to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            row->addWidget(to);
            button = new QPushButton(QString::fromUtf8(buttonCaption), box);
            button->setObjectName(QString::fromLatin1(buttonName));
            row->addWidget(button);
            row->addStretch(1);
            return box;
        };

        auto* top = new QWidget(split);
        auto* topLayout = new QVBoxLayout(top);
        topLayout->addWidget(searchBox(top, "入住查询条件", dtStart, "dtStart", dtEnd, "dtEnd", BitBtn4, "BitBtn4",
                                       "入住查询显示"));
        topLayout->addWidget(new QLabel(QStringLiteral("入住情况"), top));
        Grid* g = cxGridDBTableView2 = makeGrid(top, "cxGridDBTableView2", cdsRz);
        const int code = col(g, "房号", "fw_code");
        const int name = col(g, "客户名称", "zkhname");
        col(g, "联系电话", "lxdh");
        col(g, "每月租金", "fwzj", QStringLiteral("0.00"));
        col(g, "租金递增日期", "zjdzrq", date, false);
        col(g, "合同开始日期", "startdate", date);
        col(g, "收租截止日期", "zjyxq_zx", date);
        col(g, "合同结束日期", "enddate", date);
        const int idle = col(g, "闲置天数", "xzts");
        col(g, "财务收费日期", "kdrq", date);
        col(g, "应收金额", "ysje");
        const int deposit = col(g, "收取押金", "sbyj");
        const int rent = col(g, "收取租金", "yjfy");
        // Both meter columns start with the same caption; FormShow rewrites them from
        // WaterItemName and PowerItemName and shows or hides them by field.
        g->column(col(g, "刻度", "ls")).name = QStringLiteral("cx_ls");
        g->column(col(g, "刻度", "df")).name = QStringLiteral("cx_db");
        col(g, "详细说明", "memo");
        sum(g, code, SummaryKind::Count, "记录数：");
        sum(g, name, SummaryKind::Count, "");
        sum(g, idle, SummaryKind::Sum, "0");
        sum(g, deposit, SummaryKind::Sum, "0");
        sum(g, rent, SummaryKind::Sum, "0");
        topLayout->addWidget(g, 1);

        auto* bottom = new QWidget(split);
        auto* bottomLayout = new QVBoxLayout(bottom);
        bottomLayout->addWidget(searchBox(bottom, "退房查询条件", dtStart1, "dtStart1", dtEnd1, "dtEnd1", btn_cx,
                                          "btn_cx", "退房查询显示"));
        bottomLayout->addWidget(new QLabel(QStringLiteral("退房情况"), bottom));
        Grid* t = cxGridDBTableView9 = makeGrid(bottom, "cxGridDBTableView9", cdsTf);
        const int tcode = col(t, "房号", "fw_code");
        const int tname = col(t, "客户名称", "lxr");
        // Hidden from the start; FormShow only changes the visibility of the utility columns.
        col(t, "收费类型", "jzlx", QString(), false);
        col(t, "每月租金", "fwzj");
        const int refund = col(t, "退还金额", "tfje");
        col(t, "退房日期", "tfdate", date);
        col(t, "应退押金", "yj");
        col(t, "应收租金", "thfz");
        col(t, "违约金", "wyj");
        col(t, "冷水费用", "lsfy");
        col(t, "电费", "ydfy");
        for (const char* f : {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"})
            col(t, f, f);
        col(t, "收费日期", "cldate", date, false);
        sum(t, tcode, SummaryKind::Count, "记录数：");
        sum(t, tname, SummaryKind::Count, "");
        sum(t, refund, SummaryKind::Sum, "0");
        bottomLayout->addWidget(t, 1);
        connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
        connect(btn_cx, &QPushButton::clicked, this, [this] { guarded([this] { btn_cxClick(); }); });
    }

    // Adds two grade columns read from cdsBill, which readIntegrity fills; the colour test goes by
    // caption, not by field, because both columns are bound to fw_code.
    auto gradeColumns = [&](Grid* g) {
        // Room codes repeat across accounts: the grade of the row's own account.
        for (const int c : {lookup(g, "诚信指数", "fw_code", cdsBill, "fw_code", "cxzs"),
                            lookup(g, "诚信等级", "fw_code", cdsBill, "fw_code", "cxdj")}) {
            g->column(c).lookup->keyField2 = QStringLiteral("ztname");
            g->column(c).lookup->rowKeyField2 = QStringLiteral("ztname");
        }
        g->setOnGetContentStyle([](Grid& view, int row, int column) -> const CellStyle* {
            if (view.column(column).caption != QStringLiteral("诚信等级"))
                return nullptr;
            return GradeStyle(view.displayText(row, column));
        });
    };

    // 欠费报警
    {
        auto* layout = new QVBoxLayout(TabSheet4);
        Grid* g = cxGridDBTableView4 = makeGrid(TabSheet4, "cxGridDBTableView4", cdsQzbj);
        const int code = col(g, "房号", "fw_code");
        // Name, phone and charge type come from cdsStat1: this row's kh_id is matched against
        // fw_id there, and loadQzbj fills cdsStat1 before the arrears rows.
        const int name = lookup(g, "客户名称", "kh_id", cdsStat1, "fw_id", "zkhname");
        lookup(g, "联系电话", "kh_id", cdsStat1, "fw_id", "lxdh");
        col(g, "租金有效期", "zjyxq", date);
        lookup(g, "收费类型", "kh_id", cdsStat1, "fw_id", "jzlx", false);
        // ContentStyle colours the whole arrears-days column, whatever the value.
        g->setColumnStyle(col(g, "欠费天数", "ts"), &ContentStyle);
        gradeColumns(g);
        sum(g, code, SummaryKind::Count, "欠费数：");
        sum(g, name, SummaryKind::Count, "");
        layout->addWidget(g, 1);
        exportPanel(TabSheet4, layout, BitBtn2, "BitBtn2");
        connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    }

    // 合同到期
    {
        auto* layout = new QVBoxLayout(TabSheet1);
        Grid* g = cxGrid = makeGrid(TabSheet1, "cxGrid", cdsDq);
        // Due contracts: tenancy columns first, then the house columns the query adds under their
        // own names.
        const int code = col(g, "房号", "fw_code");
        const int name = col(g, "客户名称", "zkhname");
        col(g, "联系电话", "lxdh");
        col(g, "租赁期(月)", "zpq");
        col(g, "押金", "sbyj", QString(), false);
        col(g, "居住人数", "jznum", QString(), false);
        col(g, "房屋租金", "fwzj");
        const int deposits = col(g, "押金合计", "yj");
        // The house's paid-until date: "select *" brings the tenancy's own
        // zjyxq first under the same name.
        col(g, "租金有效期", "zjyxq_fw", date);
        col(g, "特殊标志", "tp");
        g->setColumnStyle(col(g, "合同开始日期", "startdate", date), &ContentStyle);
        col(g, "合同结束日期", "enddate", date);
        col(g, "到期天差", "cy");
        gradeColumns(g);
        sum(g, code, SummaryKind::Count, "房屋数：");
        sum(g, name, SummaryKind::Count, "");
        sum(g, deposits, SummaryKind::Sum, "0.00");
        layout->addWidget(g, 1);
        exportPanel(TabSheet1, layout, BitBtn3, "BitBtn3");
        connect(BitBtn3, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    }

    // 业主支出
    {
        auto* layout = new QVBoxLayout(TabSheet6);
        Grid* g = cxGridDBTableView18 = makeGrid(TabSheet6, "cxGridDBTableView18", cdsyz_bj);
        // Owner payments due soon: one row per owner record, summed by amount.
        const int code = col(g, "房号", "code");
        col(g, "业主名称", "name");
        const int amount = col(g, "支付金额", "expand12");
        col(g, "支付开始日期", "expand16", date);
        sum(g, code, SummaryKind::Count, "");
        sum(g, amount, SummaryKind::Sum, "0");
        layout->addWidget(g, 1);
        exportPanel(TabSheet6, layout, BitBtn8, "BitBtn8");
        connect(BitBtn8, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn8Click(); }); });
    }

    // 固定支出
    {
        auto* layout = new QVBoxLayout(TabSheet7);
        Grid* g = cxGridDBTableView3 = makeGrid(TabSheet7, "cxGridDBTableView3", cdsGdzc_bj);
        // Recurring expenses due soon; the type name is looked up in the data module's
        // expense-type list.
        const int title = col(g, "支出标题", "code");
        lookup(g, "支出类型", "main_tree", DM ? DM->cdsWhtype : nullptr, "id", "code");
        const int amount = col(g, "支出金额", "expand12");
        col(g, "支出开始日期", "expand16", date);
        sum(g, amount, SummaryKind::Sum, "0");
        sum(g, title, SummaryKind::Count, "");
        layout->addWidget(g, 1);
        exportPanel(TabSheet7, layout, BitBtn9, "BitBtn9");
        connect(BitBtn9, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn9Click(); }); });
    }

    // 业主合同到期
    {
        auto* layout = new QVBoxLayout(TabSheet8);
        Grid* g = cxGridDBTableView5 = makeGrid(TabSheet8, "cxGridDBTableView5", cdsYzht_dq);
        // The owner's name and ID number under their own captions (owner rows
        // keep the house number in code).
        const int owner = col(g, "业主名称", "name");
        col(g, "身份证号", "expand4");
        col(g, "本次支付日期", "expand16", date);
        col(g, "支付金额", "expand12");
        col(g, "银行帐号", "expand3");
        col(g, "合同开始日期", "expand9", date);
        col(g, "合同结束日期", "zjyxq", date);
        col(g, "到期天差", "cy");
        sum(g, owner, SummaryKind::Count, "");
        layout->addWidget(g, 1);
        exportPanel(TabSheet8, layout, BitBtn1, "BitBtn1");
        connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });

        // The menu hangs on the owner-contract grid, yet its two entries export the arrears grid
        // and the due-contract grid.
        PopupMenu1 = new QMenu(g);
        PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
        menuAdd = PopupMenu1->addAction(QStringLiteral("欠费报警导出"));
        menuAdd->setObjectName(QStringLiteral("menuAdd"));
        menuAdd->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
        PopupMenu1->addSeparator();
        menuDel = PopupMenu1->addAction(QStringLiteral("合同到期报警导出"));
        menuDel->setObjectName(QStringLiteral("menuDel"));
        menuDel->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
        // Added to the grid so Ctrl+A and Ctrl+D work while the grid's window is active, not only
        // while the menu is open.
        g->addAction(menuAdd);
        g->addAction(menuDel);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        // The requested position is in viewport coordinates, hence the mapping through viewport().
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& at) { PopupMenu1->popup(g->viewport()->mapToGlobal(at)); });
        connect(menuAdd, &QAction::triggered, this, [this] { guarded([this] { menuAddClick(); }); });
        connect(menuDel, &QAction::triggered, this, [this] { guarded([this] { menuDelClick(); }); });
    }
}

// --- dashboard ------------------------------------------------------------------------

void TfrmMain_tp::FormCreate()
{
    // The '\r' separators become '\n', so the narrow label shows one character per line.
    Label3->setText(QStringLiteral("打\r印\r收\r费\r单").replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TfrmMain_tp::FormShow()
{
    // Called from the constructor; the flag keeps a second call from redoing columns and queries.
    if (shown_)
        return;
    shown_ = true;
    const QDate today = tv::system::Clock::today();
    const QDate last = lastDayOfMonth();

    // Any value of NoUtilityCharging other than "1" counts as charging utilities.
    const bool utilities = NoUtilityCharging != QStringLiteral("1");
    auto show = [](Grid* g, const char* field, bool on) {
        // columnByField gives a negative index for an unknown field; such a field is skipped
        // instead of failing.
        const int c = g->columnByField(QString::fromLatin1(field));
        if (c >= 0)
            g->setColumnVisible(c, on);
    };
    show(cxGridDBTableView2, "ls", utilities);
    show(cxGridDBTableView2, "df", utilities);
    show(cxGridDBTableView9, "lsfy", utilities);
    show(cxGridDBTableView9, "ydfy", utilities);
    // Without utility charging the batch reading button replaces the per-house one in the flow
    // chart.
    bitPlcb->setVisible(!utilities);
    RzBitBtn15->setVisible(utilities);

    cxGridDBTableView2->setColumnCaption(cxGridDBTableView2->columnByField(QStringLiteral("ls")),
                                         WaterItemName + QStringLiteral("刻度"));
    cxGridDBTableView2->setColumnCaption(cxGridDBTableView2->columnByField(QStringLiteral("df")),
                                         PowerItemName + QStringLiteral("刻度"));
    // Index i pairs fees[i] with the i-th fee field of both the move-out grid and the vacancy
    // grid.
    const QString fees[] = {FeeName0, FeeName01, FeeName1, FeeName2, FeeName3, FeeName4, FeeName5, FeeName6};
    const char* tfFields[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    const char* kfFields[] = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
    for (int i = 0; i < 8; ++i) {
        cxGridDBTableView9->setColumnCaption(cxGridDBTableView9->columnByField(QString::fromLatin1(tfFields[i])),
                                             fees[i]);
        cxGridDBTableView1->setColumnCaption(cxGridDBTableView1->columnByField(QString::fromLatin1(kfFields[i])),
                                             fees[i]);
    }
    // Every showing of FormShow starts on the flow tab.
    RzPageControl1->setCurrentWidget(TabSheet2);
    DateTimePicker1->setDateTime(tv::system::Clock::now());

    // With no data module the three rates keep "[99%]".
    if (!DM)
        return;
    // An error ends the rates where it happened; the others keep "[99%]". It is
    // shown here rather than passed on, so the login that creates the page goes on.
    try {
        const QString month = thisMonth();
        // R1: share of this month's bills already paid.
        double r1 = 0;
        const double all = scalar(QStringLiteral("select sum(ysje) from fw_data_xzl_my..cb where thismonth=") + month
                                  + ZtAndClause)
                               .AsFloat();
        // A month with no bills, sum zero, keeps r1 at 0 and avoids dividing by zero.
        if (all != 0) {
            const double unpaid = scalar(QStringLiteral("select sum(ysje) from fw_data_xzl_my..cb where thismonth=")
                                         + month + QStringLiteral(" and isover=0 and istrue=1") + ZtAndClause)
                                      .AsFloat();
            // Example: all 10000 and unpaid 2500 give 0.75; the label shows [75%] and the bar 75.
            r1 = round4((all - unpaid) / all);
        }
        // daysTo is 0 on the last day and 1 on the day before, so the label turns red only then,
        // when less than 95 percent is paid.
        if (today.daysTo(last) <= 1 && r1 * 100 < 95)
            setRed(lab_szl);
        lab_szl->setText(percentText(r1 * 100));
        setBar(ProgressBar1, r1 * 100);

        // R2: idle floor-area days of this month against all floor-area days.
        const double area = scalar(QStringLiteral("select sum(mj) from fw_data_xzl_my..baseinfo where flag=4")
                                   + ZtAndClause)
                                .AsFloat();
        // Example: 1000 square metres in a 30-day month give 30000 area-days.
        const double capacity = area * last.day();
        double r2 = 0;
        if (capacity != 0) {
            // Adds xzmj over every row of cdsTemp, which each call reopens with its own query.
            auto sumColumn = [](const QString& sql) {
                OpenSql(sql, DM->cdsTemp);
                double total = 0;
                for (DM->cdsTemp->First(); !DM->cdsTemp->Eof(); DM->cdsTemp->Next())
                    total += DM->cdsTemp->FieldByName(QStringLiteral("xzmj")).AsFloat();
                return total;
            };
            // Idle days already recorded on tenancies that started this month, each times the
            // house area.
            const double before = sumColumn(
                QStringLiteral("select a.id,a.fw_code,(a.xzts*b.mj) as xzmj from fw_data_xzl_my..client_into a,"
                               "fw_data_xzl_my..baseinfo b where a.fw_code=b.code and b.flag=4 and a.istrue=1 and "
                               "a.ztname=b.ztname and a.xzts>0 and convert(char(6),a.startdate,112)=")
                + SqlText(month) + ZtAliasClause);
            // Houses still vacant: days from expand9 up to today, times the area.
            const double vacant = sumColumn(
                QStringLiteral("select id,code,DATEDIFF(day,expand9,cast(convert(char(10),")
                + SqlText(today.toString(QStringLiteral("yyyy-MM-dd")))
                + QStringLiteral(",126) as datetime))*mj as xzmj from fw_data_xzl_my..baseinfo where flag=4 and "
                                 "expand10=0")
                + ZtAndClause);
            // Example: 1500 and 3000 area-days against 30000 give 0.15, shown as [15%].
            r2 = round4((before + vacant) / capacity);
        }
        // The threshold is read at this point; a non-numeric setting throws and the third rate is
        // never computed.
        if (r2 * 100 > numberSetting(MonthIdleAlarmPct))
            setRed(lab_xz1);
        lab_xz1->setText(percentText(r2 * 100));
        setBar(pb_xz, r2 * 100);

        // Not opened today: rented houses with a 未开门 event registered today
        // (a house is its room code in its account: codes repeat across accounts).
        const qint64 rented = scalar(QStringLiteral("select count(id) from fw_data_xzl_my..baseinfo where flag=4 and "
                                                    "expand10=1")
                                     + ZtAndClause)
                                  .AsInteger();
        // With no rented houses the third bar and label keep their start values.
        if (rented != 0) {
            // Each house counts once per account, however many such events it has today.
            const qint64 closed = scalar(QStringLiteral("select count(distinct ztname+'|'+expand1) from fw_data_xzl_my..baseinfo "
                                                        "where flag=10 and code='未开门' and convert(char(8), expand9, "
                                                        "112)=")
                                         + SqlText(today.toString(QStringLiteral("yyyyMMdd"))) + ZtAndClause)
                                      .AsInteger();
            // The bar's range is the count of rented houses; example: 3 closed of 40 puts the bar
            // at 3 and the label at [7.5%].
            pb_khsj->setRange(0, int(rented));
            // Held at rented, so a larger closed count never goes past the bar's maximum.
            pb_khsj->setValue(int(std::min(closed, rented)));
            const double share = double(closed) / double(rented);
            if (share * 100 > numberSetting(NotOpenedAlarmPct))
                setRed(lab_khsj1);
            lab_khsj1->setText(percentText(round4(share) * 100));
        }
    } catch (const std::exception& e) {
        tv::ui::Dialogs::error(QString::fromUtf8(e.what()));
    }
}

TfrmMain_tp* CreateHomePage(TfrmMain* main)
{
    // An existing home page is returned as it is; qobject_cast gives nullptr when HomePage holds
    // another kind of widget.
    if (main && main->HomePage)
        return qobject_cast<TfrmMain_tp*>(main->HomePage.data());
    // Without a main window the first page constructed is reused.
    if (!main && frmMain_tp)
        return frmMain_tp;
    // Otherwise a new page is built, which runs its rate queries in the constructor, and is placed
    // in the main window's MDI area when there is one.
    auto* page = new TfrmMain_tp;
    if (main)
        main->AddHomePage(page);
    return page;
}

void RefreshDashboardCounts()
{
    // Once DashboardLoaded is set nothing is queried and the reconnect timer is not started from
    // here.
    if (DashboardLoaded)
        return;
    const QString T = quotedToday();
    const QString D = QString::number(lastDayOfMonth().day());
    // Without a connected data socket nothing is counted and the timer is not started.
    if (!DM || !DM->socket_data || !DM->socket_data->Connected())
        return;
    try {
        // May create the home page, whose rate queries then run before the counters.
        TfrmMain_tp* page = CreateHomePage(frmMain);
        const QString due = SqlInteger(ContractDueDays);
        auto count = [](const QString& sql) { return scalar(sql).AsString(); };
        // Counts rows whose date lies within the due days of today; past dates count too, since
        // DateDiff is negative for them.
        page->Label14->setText(QStringLiteral("业主合同到期:")
                               + count(QStringLiteral("select count(*) from baseinfo where flag=678 and istrue=1 and "
                                                      "DateDiff(day, ")
                                       + T + QStringLiteral(" , zjyxq) <= ") + due + ZtAndClause));
        page->Label1->setText(QStringLiteral("业主支出:")
                              + count(QStringLiteral("select count(*) from baseinfo where flag = 678 and istrue=1 and "
                                                     "DateDiff(day, ")
                                      + T + QStringLiteral(" , expand16) <= ") + due + ZtAndClause));
        page->Label13->setText(QStringLiteral("固定支出:")
                               + count(QStringLiteral("select count(*) from baseinfo where flag = 567 and istrue=1 and "
                                                      "DateDiff(day, ")
                                       + T + QStringLiteral(" , expand16) <= ") + due + ZtAndClause));

        // Named local copies are handed to textRef; the fixed "0" and the month go as plain
        // values.
        QString zt = ZtAndClause, t = T, mq = ContractDueDays, rs = SettleAdvanceDays, d = D, name = ZtName;
        using tv::remote::textRef;
        const QString reply = DM->socket_data
                                  ->call(QStringLiteral("FBj_new"), {textRef(zt), textRef(t), textRef(mq), textRef(rs),
                                                                     textRef(d), QStringLiteral("0"), textRef(name),
                                                                     thisMonth()})
                                  .toText();

        // Overdue houses use the same grace rule as the arrears tab through settleDaysCondition.
        page->Label4->setText(QStringLiteral("欠费房数:")
                              + count(QStringLiteral("select count(*) from fw_data_xzl_my..baseinfo where flag=4 and "
                                                     "expand10=1 ")
                                      + settleDaysCondition(T) + ZtAndClause));

        // The reply is split on '|': what follows the first bar up to the next one is the
        // due-contract count, the rest the vacancy count. Example: "x|12|34" gives 12 and 34;
        // "x|12" gives an empty due count and 12 vacant; with no bar, indexOf is -1 and rest is
        // the whole reply.
        const QString rest = reply.mid(reply.indexOf(QLatin1Char('|')) + 1);
        const int bar = rest.indexOf(QLatin1Char('|'));
        page->Label10->setText(QStringLiteral("合同到期:") + (bar >= 0 ? rest.left(bar) : QString()));
        page->Label12->setText(QStringLiteral("空房数:") + (bar >= 0 ? rest.mid(bar + 1) : rest));
    } catch (...) {
        // The counters keep what they have; the timer still goes on.
    }
    // Reached after success and after a caught error alike, so reconnect checks begin once the
    // counters have been attempted.
    if (frmMain && frmMain->Timer1)
        frmMain->Timer1->start();
}

// --- alarm pages ----------------------------------------------------------------------

void TfrmMain_tp::RzPageControl1Change()
{
    // Each tab reloads every time it is selected; the flow tab refreshes its counters instead.
    QWidget* page = RzPageControl1->currentWidget();
    if (page == TabSheet2)
        RefreshDashboardCounts();
    else if (page == TabSheet3)
        loadKf();
    else if (page == TabSheet5)
        loadRzTf();
    else if (page == TabSheet4)
        loadQzbj();
    else if (page == TabSheet1)
        loadDq();
    else if (page == TabSheet6)
        loadYzbj();
    else if (page == TabSheet7)
        loadGdzc();
    else if (page == TabSheet8)
        loadYzht();
}

void TfrmMain_tp::loadKf()
{
    OpenSql(BuildSql(69), cdsKf);
}

void TfrmMain_tp::loadRzTf()
{
    // Opening the tab resets both ranges to the first of this month through today and loads this
    // month's rows.
    const QDate today = tv::system::Clock::today();
    const QDate first(today.year(), today.month(), 1);
    dtStart->setDate(first);
    dtStart1->setDate(first);
    dtEnd->setDate(today);
    dtEnd1->setDate(today);
    const QString month = thisMonth();
    OpenSql(QStringLiteral("select * from client_into where istrue = 1 and convert(char(6),startdate,112)=") + month
                + ZtAndClause + QStringLiteral(" order by startdate"),
            cdsRz);
    OpenSql(QStringLiteral("select * from tf where convert(char(6),tfdate,112)=") + month + ZtAndClause
                + QStringLiteral(" order by tfdate"),
            cdsTf);
}

void TfrmMain_tp::BitBtn4Click()
{
    // yyyyMMdd texts compare in date order because both have fixed width; the range includes both
    // end days.
    const QString from = SqlText(dtStart->date().toString(QStringLiteral("yyyyMMdd")));
    const QString to = SqlText(dtEnd->date().toString(QStringLiteral("yyyyMMdd")));
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..client_into where istrue = 1 and convert(char(8), "
                           "startdate, 112) >= ")
                + from + QStringLiteral(" and convert(char(8), startdate, 112) <= ") + to + ZtAndClause
                + QStringLiteral(" order by startdate"),
            cdsRz);
}

void TfrmMain_tp::btn_cxClick()
{
    const QString from = SqlText(dtStart1->date().toString(QStringLiteral("yyyyMMdd")));
    const QString to = SqlText(dtEnd1->date().toString(QStringLiteral("yyyyMMdd")));
    OpenSql(QStringLiteral("select * from fw_data_xzl_my..tf where convert(char(8), tfdate, 112) >= ") + from
                + QStringLiteral(" and convert(char(8), tfdate, 112) <= ") + to + ZtAndClause
                + QStringLiteral(" order by tfdate"),
            cdsTf);
}

void TfrmMain_tp::loadQzbj()
{
    const QString T = quotedToday();
    // The house set is opened once and then kept across tab switches.
    if (!DM->cdsFw->Active())
        OpenSql(QStringLiteral("select * from fw_data_xzl_my..baseinfo where flag=4") + ZtAndClause
                    + QStringLiteral(" order by bm_id"),
                DM->cdsFw);
    // Filled before cdsQzbj, so the grid's name and phone lookups find their rows when the arrears
    // rows arrive.
    OpenSql(QStringLiteral("select fw_id,zkhname,jzlx,lxdh,jfdate,startdate from fw_data_xzl_my..client_into where "
                           "istrue=1")
                + ZtAndClause,
            cdsStat1);
    // ts is the number of days past the paid-until date; the oldest paid-until date comes first.
    OpenSql(QStringLiteral("select expand30 as glc,code as fw_code,myzj as fwzj,id as kh_id,zjyxq,ztname, DATEDIFF(day, "
                           "zjyxq, cast(convert(char(10), ")
                + T + QStringLiteral(", 126) as datetime)) as ts from fw_data_xzl_my..baseinfo where flag=4 and "
                                     "expand10=1 ")
                + settleDaysCondition(T) + ZtAndClause + QStringLiteral(" order by zjyxq"),
            cdsQzbj);
    // Grades are read for rented houses past their paid-until date.
    readIntegrity(QStringLiteral(" and fw_code in (select code from baseinfo where flag=4 and expand10=1 and "
                                    "DATEDIFF(day, zjyxq, cast(convert(char(10), ")
                     + T + QStringLiteral(", 126) as datetime))>0") + ZtAndClause + QStringLiteral(")"));
}

void TfrmMain_tp::loadDq()
{
    const QString T = quotedToday();
    const QString due = SqlInteger(ContractDueDays);
    // cy is the days from today to the contract end, negative once ended, and orders the list most
    // overdue first; yj adds the four deposits with null counted as zero.
    OpenSql(QStringLiteral("select *,DateDiff(day, ") + T
                + QStringLiteral(",a.enddate) as cy,(isnull(a.yj1,0)+isnull(a.yj2,0)+isnull(a.yj3,0)+isnull(a.yj4,0)) "
                                 "as yj,b.zjyxq as zjyxq_fw,b.tp from fw_data_xzl_my..client_into a,baseinfo b where "
                                 // The house of the tenancy's own account: room codes repeat across accounts.
                                 "a.fw_code=b.code and a.ztname=b.ztname and b.flag=4 and a.istrue=1 and DateDiff(day,")
                + T + QStringLiteral(",a.enddate)<=") + due + ZtAliasClause + QStringLiteral(" order by DateDiff(\"day\", ")
                + T + QStringLiteral(",a.enddate)"),
            cdsDq);
    // Grades are read for tenancies whose end falls within the due days.
    readIntegrity(QStringLiteral(" and fw_code in (select fw_code from client_into where istrue=1 and DateDiff(day, ")
                     + T + QStringLiteral(" , enddate) <= ") + due + ZtAndClause + QStringLiteral(")"));
}

void TfrmMain_tp::loadYzbj()
{
    // Rows whose payment date expand16 falls within the due days, past ones included.
    OpenSql(QStringLiteral("select id,code,name,expand12,expand15,expand16 from baseinfo where flag = 678 and istrue=1 "
                           "and DateDiff(day, ")
                + quotedToday() + QStringLiteral(" , expand16) <= ") + SqlInteger(ContractDueDays) + ZtAndClause,
            cdsyz_bj);
}

void TfrmMain_tp::loadGdzc()
{
    // Same rule as the owner-payment list, over recurring-expense rows.
    OpenSql(QStringLiteral("select id,code,main_tree,expand12,expand15,expand16 from baseinfo where flag = 567 and "
                           "istrue=1 and DateDiff(day, ")
                + quotedToday() + QStringLiteral(" , expand16) <= ") + SqlInteger(ContractDueDays) + ZtAndClause,
            cdsGdzc_bj);
}

void TfrmMain_tp::loadYzht()
{
    const QString T = quotedToday();
    // cy counts days to zjyxq and orders the list nearest end first.
    OpenSql(QStringLiteral("select *,DateDiff(day,") + T
                + QStringLiteral(",zjyxq) as cy from baseinfo where flag=678 and istrue=1 and DateDiff(day, ") + T
                + QStringLiteral(" , zjyxq) <= ") + SqlInteger(ContractDueDays) + ZtAndClause
                + QStringLiteral(" order by DateDiff(\"day\", ") + T + QStringLiteral(" , zjyxq)"),
            cdsYzht_dq);
}

void TfrmMain_tp::readIntegrity(const QString& houseCondition)
{
    // Computed for display only, by the rule every window scores with: the
    // account's integrity table keeps its last full analysis rather than the
    // rows of this page's houses.
    OpenSql(tv::core::IntegrityScoresSql(houseCondition), cdsBill);
}

const CellStyle* TfrmMain_tp::IdleDaysStyle(const QString& cellText)
{
    // Blank or non-numeric text gets no colour.
    const QString text = cellText.trimmed();
    if (text.isEmpty())
        return nullptr;
    bool ok = false;
    const double days = text.toDouble(&ok);
    if (!ok)
        return nullptr; // errors while colouring are ignored
    // Example: 6 is red, 4 or 5 yellow, 3 and below uncoloured.
    if (days > 5)
        return &kRed;
    if (days > 3)
        return &kYellow;
    return nullptr;
}

const CellStyle* TfrmMain_tp::GradeStyle(const QString& grade)
{
    // Only exact matches are coloured; any other grade text keeps the default style.
    if (grade == QStringLiteral("不诚信"))
        return &kRed;
    if (grade == QStringLiteral("一星级"))
        return &kYellow;
    if (grade == QStringLiteral("三星级"))
        return &kMoneyGreen;
    return nullptr;
}

// --- exports --------------------------------------------------------------------------

void TfrmMain_tp::exportGrid(Grid* grid)
{
    // Every export button and menu entry funnels into this one call.
    GetAllClass()->FormPart->GridToExcel(*grid, true);
}

// BitBtn2 and menuAdd export the same grid, as do BitBtn3 and menuDel.
void TfrmMain_tp::BitBtn2Click() { exportGrid(cxGridDBTableView4); }
void TfrmMain_tp::BitBtn3Click() { exportGrid(cxGrid); }
void TfrmMain_tp::BitBtn8Click() { exportGrid(cxGridDBTableView18); }
void TfrmMain_tp::BitBtn9Click() { exportGrid(cxGridDBTableView3); }
void TfrmMain_tp::BitBtn1Click() { exportGrid(cxGridDBTableView5); }
void TfrmMain_tp::menuAddClick() { exportGrid(cxGridDBTableView4); }
void TfrmMain_tp::menuDelClick() { exportGrid(cxGrid); }

// --- buttons and links ----------------------------------------------------------------

void TfrmMain_tp::runMainAction(const char* name)
{
    // Does nothing without a main window or when the name is not in its action list.
    if (!frmMain)
        return;
    if (QAction* a = frmMain->ActionByName(QString::fromLatin1(name)))
        a->trigger();
}

namespace {
// A form of a later subsystem by class name; until it is part of the build the
// operator gets the not-available message.
void openNamed(const char* className)
{
    // Follows the same rule as TfrmMain::OpenNamedForm.
    const tv::core::FormFactory factory = tv::core::NamedForm(QString::fromLatin1(className));
    if (!factory) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    tv::core::ShowOwnedModal(factory());
}
} // namespace

// The class names are looked up in the form registry at each click.
void TfrmMain_tp::btn_zndbClick() { openNamed("TfrmFw_db"); }
void TfrmMain_tp::btn_ztClick() { openNamed("TfrmBfy"); }
void TfrmMain_tp::Label21Click() { openNamed("TfrmCwfx"); }

void TfrmMain_tp::btn_dxClick()
{
    // A null menu means no SMS menu is available; otherwise it runs through FormRunner::exec.
    QDialog* menu = tv::core::SmsMenu();
    if (!menu) {
        tv::core::Info(QStringLiteral("没有该功能，请于供应商联系！"));
        return;
    }
    tv::ui::FormRunner::exec(menu);
}

bool TfrmMain_tp::eventFilter(QObject* watched, QEvent* event)
{
    // ParentChange arrives for the page itself when addSubWindow reparents it.
    if (watched == this && event->type() == QEvent::ParentChange) {
        // In the MDI area the page has minimise and maximise buttons only: it
        // lives until the program ends.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowMinMaxButtonsHint);
        // Returns false so Qt still carries out the reparenting.
        return false;
    }
    // Only a left-button release counts as a click; presses and other buttons pass on.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QWidget* target = nullptr;
        if (watched == Label12)
            target = TabSheet3;
        else if (watched == Label4)
            target = TabSheet4;
        else if (watched == Label10)
            target = TabSheet1;
        else if (watched == Label13)
            target = TabSheet7;
        else if (watched == Label1)
            target = TabSheet6;
        else if (watched == Label14)
            target = TabSheet8;
        // Switching the tab fires currentChanged, which loads that tab's list; the click is
        // consumed.
        if (target) {
            RzPageControl1->setCurrentWidget(target);
            return true;
        }
        if (watched == Label21) {
            guarded([this] { Label21Click(); });
            return true;
        }
    }
    // Everything else goes to the base class's filter.
    return QWidget::eventFilter(watched, event);
}

// Forwards to the free ReconnectDataServer; the :: prefix is needed because inside the class the
// unqualified name finds this member and would call itself.
void TfrmMain_tp::ReconnectDataServer()
{
    ::ReconnectDataServer();
}

void RegisterHomePage()
{
    // The hooks are moved into the core; the widget argument of the two later hooks is not used.
    tv::core::HomePageHooks hooks;
    hooks.create = [](TfrmMain* main) -> QWidget* {
        // The core adds the page to the MDI area itself.
        if (main && main->HomePage)
            return main->HomePage.data();
        return new TfrmMain_tp;
    };
    // Counting always goes through the global home page logic, whatever widget the core passes.
    hooks.refreshCounts = [](QWidget*) { RefreshDashboardCounts(); };
    hooks.reconnectDataServer = [](QWidget*) { ::ReconnectDataServer(); };
    tv::core::SetHomePageHooks(std::move(hooks));
}
