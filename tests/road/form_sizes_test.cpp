// Every form the client registers opens, on a 1366×768 screen, at a size that
// gives its controls what their layout needs and shows every column of its
// lists with a few rows.
#include "records/ProgramForms.h"

#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/CoreUi.h"
#include "core/DataModule.h"
#include "core/U_Preview.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormRunner.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "tests/support/ConnectedClient.h"
#include "tests/support/Environment.h"
#include "tests/support/GridInk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTemporaryFile>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <functional>
#include <memory>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>

namespace {

// The run's screen: the work area of a 1366×768 screen less a 40-pixel task
// bar, set up before the application starts (the headless platform reads it
// from a file; another platform is left as it is).
const bool kWorkAreaScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen" && !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/tvtest-screen-XXXXXX.json"));
    if (!config.open())
        return false;
    config.write(R"({"screens": [{"name": "WorkArea", "x": 0, "y": 0, "width": 1366, "height": 728,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    return true;
}();

// A window manager's frame around a form's own area: a title bar and borders.
const QSize kRealFrame(8, 32);

class FormSizes : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        if (HasFatalFailure())
            return;
        ProgramDir = prog.path();
        tv::core::ClearFormRegistry();
        RegisterProgramForms();
        preview = new TFrmPreView(nullptr);
    }
    void TearDown() override
    {
        delete preview;
        tv::core::ClearFormRegistry();
        ConnectedClient::TearDown();
    }
    TFrmPreView* preview = nullptr;
};

int columnsWidth(const QTableView* t)
{
    const QHeaderView* h = t->horizontalHeader();
    int w = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!h->isSectionHidden(c))
            w += h->sectionSize(c);
    return w;
}

// The width a line edit gives its text: what it paints into.
int textRoom(const QLineEdit* e)
{
    QStyleOptionFrame panel;
    panel.initFrom(e);
    panel.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &panel, e);
    const QMargins m = e->textMargins();
    return r.width() - m.left() - m.right() - 4;   // the line edit's own 2-pixel margins
}

TEST_F(FormSizes, EveryRegisteredFormOpensShowingItsControlsAndAllItsColumns)
{
    // A 1366×768 screen less a task bar, less a real window manager's frame
    // (a 32-pixel title bar and 4-pixel borders; the headless platform draws
    // only 2 pixels, which once hid forms ending under the task bar).
    const QSize screen = QSize(1366, 768 - 40) - kRealFrame;
    QList<std::pair<QString, tv::core::FormFactory>> all;
    for (int code : tv::core::RegisteredFunctionCodes())
        all.append({QStringLiteral("function %1").arg(code), tv::core::FunctionForm(code)});
    for (const QString& name : tv::core::RegisteredFormNames())
        all.append({name, tv::core::NamedForm(name)});
    ASSERT_GT(all.size(), 30);
    int checked = 0, lists = 0, edits = 0;
    for (const auto& [what, make] : all) {
        SCOPED_TRACE(what.toStdString());
        QWidget* w = make ? make() : nullptr;
        auto* form = qobject_cast<QDialog*>(w);
        if (!form) {   // a window that shows itself (the home page's MDI children)
            delete w;
            continue;
        }
        const QSize size = tv::ui::FormRunner::openingSize(form, screen);
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        EXPECT_LE(size.width(), screen.width());
        EXPECT_LE(size.height(), screen.height());
        form->resize(size);
        form->show();
        QApplication::processEvents();
        // What its layout needs, also after its first showing set its captions:
        // all of it on the screen.
        const QSize needs = form->minimumSizeHint();
        EXPECT_LE(needs.width(), screen.width());
        EXPECT_LE(needs.height(), screen.height());
        EXPECT_GE(form->width(), std::min(needs.width(), screen.width()));
        EXPECT_GE(form->height(), std::min(needs.height(), screen.height()));
        // What shows now, and then on each page of each tab.
        auto checkShown = [&] {
            for (QTableView* t : form->findChildren<QTableView*>()) {
                if (!t->isVisible() || t->window() != form || t->horizontalHeader()->count() == 0)
                    continue;
                SCOPED_TRACE(t->objectName().toStdString());
                // Every column in view, unless the columns alone are wider than the screen.
                if (columnsWidth(t) < screen.width() - 60)
                    EXPECT_GE(t->viewport()->width(), columnsWidth(t));
                else
                    EXPECT_EQ(size.width(), screen.width());
                // The header and at least a few rows.
                const int row = t->verticalHeader()->defaultSectionSize();
                EXPECT_GE(t->viewport()->height(), tv::widgets::GridView::kMinimumRows * row);
                ++lists;
            }
            // Every amount wide enough for its largest value: no digit cut off.
            for (tv::widgets::DBEdit* e : form->findChildren<tv::widgets::DBEdit*>()) {
                if (!e->isVisible() || e->window() != form || e->widestText().isEmpty())
                    continue;
                SCOPED_TRACE(e->objectName().toStdString());
                EXPECT_GE(textRoom(e), e->fontMetrics().horizontalAdvance(e->widestText()));
                ++edits;
            }
        };
        checkShown();
        for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || tabs->window() != form)
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                    continue;
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                checkShown();
            }
        }
        ++checked;
        form->hide();
        delete form;
        dialogs.clear();
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(lists, 40);
    EXPECT_GT(edits, 40);
}

// Every top-level window opened the way the operator opens it: the dispatcher
// for a function, the main window's buttons and other forms for a named form.
// `look` sees each once it is on screen; the window is then closed. Returns how
// many were seen. (Boxes they raised are forgotten after each.)
int OpenEveryWindow(tvtest::ScriptedDialogs& dialogs, const std::function<void(QDialog*)>& look)
{
    int seen = 0;
    QString opened;
    const tv::ui::FormRunner::Hook saved = tv::ui::FormRunner::hook();
    tv::ui::FormRunner::setHook([&](QDialog* d) {
        SCOPED_TRACE(opened.toStdString());
        SCOPED_TRACE(d->metaObject()->className());
        QApplication::processEvents();
        look(d);
        ++seen;
        d->reject();
    });
    for (int code : tv::core::RegisteredFunctionCodes()) {
        opened = QStringLiteral("function %1").arg(code);
        PrevFunctionCode = FunctionCode;
        FunctionCode = code;   // as the dispatcher sets it
        tv::core::ShowFunctionForm(tv::core::FunctionForm(code), QStringLiteral("功能%1").arg(code));
        dialogs.clear();
    }
    for (const QString& name : tv::core::RegisteredFormNames()) {
        // The main window's buttons show the form as it is; other forms centre it first.
        opened = name + QStringLiteral(" (main window)");
        tv::core::FormFactory make = tv::core::NamedForm(name);
        QPointer<QWidget> w(make());
        tv::core::ShowOwnedModal(w);
        delete w.data();
        opened = name;
        tv::core::ShowFunctionForm(make, QString());
        dialogs.clear();
    }
    tv::ui::FormRunner::setHook(saved);
    return seen;
}

// Every window starts wholly inside the work area, its frame included, and
// leaves room for a usual window manager's frame, with every button it shows
// on the screen.
TEST_F(FormSizes, EveryWindowOpensInsideTheWorkAreaWithItsButtonsOnScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    if (!kWorkAreaScreen)
        GTEST_SKIP() << "not on the headless work-area screen";
    ASSERT_EQ(area.size(), QSize(1366, 728));
    int buttons = 0;
    const int checked = OpenEveryWindow(dialogs, [&](QDialog* d) {
        const QRect frame = d->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "×"
                                          << frame.height();
        // Room for a window manager's usual frame, whatever thinner frame
        // this platform reports: the window fits once the desktop draws one.
        const QSize managed = d->size() + kRealFrame;
        EXPECT_TRUE(managed.width() <= area.width() && managed.height() <= area.height())
            << "with a usual frame: " << managed.width() << "×" << managed.height();
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || b->window() != d || b->text().isEmpty())
                continue;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_TRUE(area.contains(r)) << b->objectName().toStdString() << " " << b->text().toStdString() << " at "
                                          << r.x() << "," << r.y();
            ++buttons;
        }
    });
    EXPECT_GT(checked, 60);
    EXPECT_GT(buttons, 200);
}

// Every window speaks in the program's font, the application's, whatever the
// desktop's default: none sets a larger or another one of its own, on itself
// or through a window it is opened from.
TEST_F(FormSizes, EveryWindowUsesTheProgramsFont)
{
    const QFont program = QApplication::font();
    EXPECT_EQ(program.toString().toStdString(), tv::ui::ProgramFont().toString().toStdString());
    const int checked = OpenEveryWindow(dialogs, [&](QDialog* d) {
        EXPECT_EQ(d->font().toString().toStdString(), program.toString().toStdString());
    });
    EXPECT_GT(checked, 60);
}

// Texts operators found cut or elided although the window had room: each shows
// whole on the form's first showing (no saved layout).
TEST_F(FormSizes, NamedTextsShowWholeOnFirstShowing)
{
    tvtest::FixedClock clock(QDate(2016, 3, 5));
    const QString z = ZtName;
    auto sql = [this, &z](const char* text) { server.sql(QString::fromUtf8(text).arg(z)); };
    sql("insert into baseinfo(id,flag,code,expand4,ztname) values(901,16,'天河区天河北路一二三号华普大厦','A','%1'),"
        "(902,13,'两室一厅',null,'%1'),(905,305,'工行',null,'%1')");
    sql("insert into baseinfo(id,flag,code,expand7,expand8,mj,bm_id,expand10,expand9,ztname) values"
        "(903,4,'A区1栋1001#1','A',902,78,1,1,'2015-06-01','%1')");
    sql("insert into baseinfo(id,flag,code,name,expand4,expand2,expand3,istrue,ztname) values"
        "(904,678,'A区1栋1001#1','王五','440106199001011234','13800001111','6222021234567890123',1,'%1')");
    sql("insert into baseinfo(id,flag,code,expand1,expand12,istrue,ztname) values"
        "(906,567,'物业管理费','62220212345678901234',800,1,'%1')");
    sql("insert into baseinfo(id,flag,expand1,expand2,code,zdb,expand9,expand20,ztname) values"
        "(907,10,'A区1栋1001#1','张三','漏水','system','2016-03-04 10:20:30','租户反映厨房水管漏水，已通知物业维修','%1')");
    sql("insert into baseinfo(id,flag,code,name,expand2,expand4,ztname) values"
        "(908,2,'908','张三','440106199001011234','13800001111','%1')");
    sql("insert into client_into(id,fw_id,fw_code,glc,kh_id,zkhname,startdate,enddate,jfdate,istrue,ztname) values"
        "(30,903,'A区1栋1001#1','A',908,'张三','2015-06-02','2016-06-01',5,1,'%1')");
    sql("insert into cb(id,dj_h,isover,cldate,fw_id,fw_code,lxr,oprman_sf,sflx_type,ssje,fwzj,ztname) values"
        "(21,'Sfd0000001',1,'2016-03-05',903,'A区1栋1001#1','张三','system',905,1100,1000,'%1')");
    // Enough receipts for a four-digit count under the journal's room column.
    QStringList receipts;
    for (int i = 1000; i < 2200; ++i)
        receipts << QStringLiteral("(%1,'S%1',1,'2016-03-05',903,'A#1','张三','system',905,1,1,'%2')").arg(i).arg(z);
    server.sql(QStringLiteral("insert into cb(id,dj_h,isover,cldate,fw_id,fw_code,lxr,oprman_sf,sflx_type,ssje,fwzj,"
                              "ztname) values")
               + receipts.join(QLatin1Char(',')));
    // And enough unpaid bills for a three-digit count under the batch receipts' 楼栋号.
    QStringList unpaid;
    for (int i = 3000; i < 3120; ++i)
        unpaid << QStringLiteral("(%1,'A',0,1,903,'A#1','张三',100,'%2')").arg(i).arg(z);
    server.sql(QStringLiteral("insert into cb(id,glc,isover,istrue,fw_id,fw_code,lxr,ysje,ztname) values")
               + unpaid.join(QLatin1Char(',')));
    const QString idNo = QStringLiteral("440106199001011234");

    enum class Part { Cell, Footer, Headers, Edit, Label, Button };
    struct Place {
        const char* what;   // as the operator met it
        const char* form;   // function code or class name
        Part part;
        const char* name;   // column caption or control name
        QString text;       // "" for Footer and Headers: what the grid shows there
    } places[] = {
        {"业主 身份证号", "678", Part::Cell, "身份证号", idNo},
        {"业主 银行帐号", "678", Part::Cell, "银行帐号", QStringLiteral("6222021234567890123")},
        {"固定支出 对方帐号", "567", Part::Cell, "对方帐号", QStringLiteral("62220212345678901234")},
        {"地址 房屋地址", "81", Part::Cell, "房屋地址", QStringLiteral("天河区天河北路一二三号华普大厦")},
        {"客户事件 登记日期", "18", Part::Cell, "登记日期", QStringLiteral("2016-03-04 10:20:30")},
        {"客户事件 详细说明", "18", Part::Cell, "详细说明", QStringLiteral("租户反映厨房水管漏水，已通知物业维修")},
        {"房屋选择 帐套名称", "TfrmSel_fw", Part::Cell, "帐套名称", z},
        {"操作员管理 headers", "35", Part::Headers, "", {}},
        {"流水帐 录数", "2", Part::Footer, "房号", {}},
        {"批量收费单 录数", "TfrmPl_dysfd", Part::Footer, "楼栋号", {}},
        {"信息综合查询 房号", "1", Part::Cell, "房号", QStringLiteral("A区1栋1001#1")},
        {"信息综合查询 房号 panel", "1", Part::Label, "txt_code", QStringLiteral("A区1栋1001#1")},
        {"房屋年闲置分析 rooms", "TfrmFw_xz", Part::Button, "", {}},
        {"客户资料 身份证号", "13", Part::Edit, "edt_sfzh", idNo},
        {"修改租户资料 身份证号", "TfrmHdh", Part::Edit, "edtIdNo", idNo},
        {"黑名单 身份证号", "TfrmClient_hmd", Part::Edit, "edt_sfzh", idNo},
        {"客户选择 身份证号", "TfrmSel_client", Part::Edit, "edt_sfzh", idNo},
        {"业主 身份证号 edit", "678", Part::Edit, "edt_yz_sfz", idNo},
    };
    // A cell or footer paints its text a few pixels in from each side.
    constexpr int kCellPadding = 8;
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        bool isCode = false;
        const int code = QString::fromLatin1(p.form).toInt(&isCode);
        const tv::core::FormFactory make =
            isCode ? tv::core::FunctionForm(code) : tv::core::NamedForm(QString::fromLatin1(p.form));
        ASSERT_TRUE(make);
        if (isCode)
            FunctionCode = code;   // as the dispatcher sets it
        std::unique_ptr<QWidget> form(make());
        auto* dialog = qobject_cast<QDialog*>(form.get());
        ASSERT_TRUE(dialog);
        form->resize(tv::ui::FormRunner::openingSize(dialog, QSize(1366, 768 - 40)));
        form->show();
        QApplication::processEvents();
        const QString name = QString::fromUtf8(p.name);
        // The grid (on whichever page) with the column, brought into view.
        auto column = [&](tv::widgets::GridView*& grid) {
            for (auto* g : form->findChildren<tv::widgets::GridView*>()) {
                const int c = g->columnByCaption(name);
                if (c >= 0 && g->rowCount() > 0) {
                    grid = g;
                    return c;
                }
            }
            return -1;
        };
        switch (p.part) {
        case Part::Cell: {
            tv::widgets::GridView* g = nullptr;
            const int c = column(g);
            if (c < 0) {
                ADD_FAILURE() << "no rows under " << p.name;
                break;
            }
            bool listed = false;
            for (int r = 0; r < g->rowCount() && !listed; ++r)
                listed = g->displayText(r, c) == p.text;
            EXPECT_TRUE(listed) << p.text.toStdString();
            EXPECT_GE(g->horizontalHeader()->sectionSize(c) - kCellPadding, g->fontMetrics().horizontalAdvance(p.text));
            break;
        }
        case Part::Footer: {
            tv::widgets::GridView* g = nullptr;
            const int c = column(g);
            if (c < 0) {
                ADD_FAILURE() << "no rows under " << p.name;
                break;
            }
            const QString footer = g->footerText(c);
            EXPECT_TRUE(footer.startsWith(QStringLiteral("记录数："))) << footer.toStdString();
            EXPECT_GE(g->horizontalHeader()->sectionSize(c) - kCellPadding, g->fontMetrics().horizontalAdvance(footer));
            break;
        }
        case Part::Headers: {
            int seen = 0;
            for (auto* g : form->findChildren<tv::widgets::GridView*>()) {
                for (int c = 0; c < g->ColumnCount(); ++c) {
                    if (!g->columnVisible(c))
                        continue;
                    const QString caption = g->column(c).caption;
                    SCOPED_TRACE(caption.toStdString());
                    EXPECT_GE(g->horizontalHeader()->sectionSize(c) - kCellPadding,
                              g->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
                    ++seen;
                }
            }
            EXPECT_GT(seen, 10);
            break;
        }
        case Part::Edit: {
            auto* e = form->findChild<QLineEdit*>(name);
            if (!e) {
                ADD_FAILURE() << "no edit " << p.name;
                break;
            }
            EXPECT_GE(textRoom(e), e->fontMetrics().horizontalAdvance(p.text));
            break;
        }
        case Part::Label: {
            auto* l = form->findChild<QLabel*>(name);
            if (!l) {
                ADD_FAILURE() << "no label " << p.name;
                break;
            }
            EXPECT_EQ(l->text(), p.text);
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(p.text));
            break;
        }
        case Part::Button: {
            // The rooms of the first building.
            auto* tree = form->findChild<QTreeWidget*>();
            ASSERT_TRUE(tree && tree->topLevelItemCount() > 0);
            tree->setCurrentItem(tree->topLevelItem(0));
            emit tree->itemClicked(tree->topLevelItem(0), 0);
            QApplication::processEvents();
            int seen = 0;
            for (auto* b : form->findChildren<QToolButton*>()) {
                if (!b->text().contains(QStringLiteral("两室一厅")))
                    continue;
                SCOPED_TRACE(b->text().toStdString());
                EXPECT_GE(b->width(), b->sizeHint().width());
                ++seen;
            }
            EXPECT_EQ(seen, 1);
            break;
        }
        }
        form->hide();
        dialogs.clear();
    }
}

// 批量收费单 is opened from 收费, whose bills the data module still holds when
// the batch's list is built: its 楼栋号 column fits those rows before its count
// is added under it, and the count then grows to three digits as the batch's
// bills load. The footer is checked as it is painted: all of "记录数：141",
// not its first character cut at the column's edge.
TEST_F(FormSizes, TheBatchReceiptsCountIsPaintedWholeAfterASmallerList)
{
    const QString z = ZtName;
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand4,ztname) values(901,16,'A','A','%1')").arg(z));
    QStringList unpaid;
    for (int i = 3000; i < 3141; ++i)
        unpaid << QStringLiteral("(%1,'A',0,1,903,'A#1','张三',100,'%2')").arg(i).arg(z);
    server.sql(QStringLiteral("insert into cb(id,glc,isover,istrue,fw_id,fw_code,lxr,ysje,ztname) values")
               + unpaid.join(QLatin1Char(',')));
    // 收费's list of one house's bills.
    OpenSql(QStringLiteral("select * from cb where id in (3000,3001,3002)"), DM->cdsCb);

    std::unique_ptr<QWidget> form(tv::core::NamedForm(QStringLiteral("TfrmPl_dysfd"))());
    auto* dialog = qobject_cast<QDialog*>(form.get());
    ASSERT_TRUE(dialog);
    form->resize(tv::ui::FormRunner::openingSize(dialog, QSize(1366, 768 - 40)));
    form->show();
    QApplication::processEvents();
    tv::widgets::GridView* g = nullptr;
    int c = -1;
    for (auto* v : form->findChildren<tv::widgets::GridView*>())
        if ((c = v->columnByCaption(QStringLiteral("楼栋号"))) >= 0) {
            g = v;
            break;
        }
    ASSERT_TRUE(g);
    ASSERT_EQ(g->footerText(c), QStringLiteral("记录数：141"));
    const tvtest::FooterInk ink = tvtest::footerInk(*g, c);
    ASSERT_GT(ink.whole, 0);
    EXPECT_GE(ink.painted, ink.whole - 1) << "the count is cut at the column's edge";
    dialogs.clear();
}

} // namespace
