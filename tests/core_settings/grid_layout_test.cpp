// Grid layouts in the local layout file and the column choosers.
#include "core/DataModule.h"
#include "core/DataModule_Layout.h"
#include "core/GridColumnChooser.h"
#include "core/Session.h"
#include "core/uFields.h"

#include "platform/ui/AppLifecycle.h"
#include "platform/widgets/GridView.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/QtValues.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTableView>
#include <QScopeGuard>
#include <QVariant>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

using tv::core::GridKind;
using tv::widgets::GridView;
using tvtest::child;

// One row of cxgrid_fields in the order insert binds it. width, shown and position are QVariant so
// a test can store a null or a non-number in cd, istrue or xh. op fills czy and defaults to
// "system", the operator SetUp sets.
struct Row {
    QString form, view, caption;
    QVariant width;
    QVariant shown;
    QVariant position;
    QString op = QStringLiteral("system");
};

// A program folder with (or without) the layout file, the data module on it
// and a list form "frmFw" whose grid has the columns given.
class Layouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSession();
        // insertMine and stored() default to this same operator code, so the rows they write and
        // read are the current operator's.
        OperatorCode = QStringLiteral("system");
    }

    void TearDown() override
    {
        // The form, and with it the grid it parents, goes before the data module the test built
        // them against.
        form.reset();
        dm.reset();
        // The named connection is removed only if it is still registered, so a createFile that
        // stopped at a failed assertion leaves no connection behind for the next test.
        if (QSqlDatabase::contains(QStringLiteral("layout_test")))
            QSqlDatabase::removeDatabase(QStringLiteral("layout_test"));
        ResetSession();
    }

    // Builds bd_fields.mdb in the program folder as an SQLite file holding the layout table. The
    // inner scope ends db and q before removeDatabase, because Qt keeps a connection and warns
    // while a QSqlDatabase for that name is still alive.
    void createFile()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("layout_test"));
            db.setDatabaseName(prog.path() + QStringLiteral("bd_fields.mdb"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(kLayoutTableDdl)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("layout_test"));
    }

    void start(const QStringList& captions, bool withFile = true)
    {
        // The file is written before TDM is built, so the data module finds it. With withFile
        // false the folder stays empty and LayoutOpen reports false, as the first test checks.
        if (withFile)
            createFile();
        dm = std::make_unique<TDM>(prog.path());
        form = std::make_unique<QWidget>();
        // The form and grid object names are the formname and cxgridname values that layout rows
        // are matched on.
        form->setObjectName(QStringLiteral("frmFw"));
        // The grid is owned by form, so this raw pointer is valid only until form is reset or
        // replaced.
        grid = new GridView(form.get());
        grid->setObjectName(QStringLiteral("cxGridDBTableView2"));
        // Each caption doubles as the field name, and every column starts at a design width of 80.
        for (const QString& c : captions)
            grid->addColumn({.caption = c, .fieldName = c, .width = 80});
    }

    void insert(const Row& r)
    {
        // Rows go through dm's own connection, so they land in the file the code under test reads.
        QSqlQuery q(dm->ADOFields());
        q.prepare(QStringLiteral("insert into cxgrid_fields(formname,cxgridname,fields_name,cd,istrue,xh,czy) "
                                 "values(?,?,?,?,?,?,?)"));
        // The seven values are bound in the column order of the statement. A null or text QVariant
        // goes into cd unchanged, which is how the damaged rows in the clamping test are made.
        for (const QVariant& v : {QVariant(r.form), QVariant(r.view), QVariant(r.caption), r.width, r.shown,
                                  r.position, QVariant(r.op)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec());
    }

    void insertMine(const QString& caption, int width, bool shown, int position)
    {
        // shown is stored as 1 or 0, the same form stored() and onScreen() print.
        insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), caption, width, shown ? 1 : 0,
                position});
    }

    // "caption:width:shown:position" per stored row of the grid, by position.
    QStringList stored(const QString& op = QStringLiteral("system")) const
    {
        QStringList out;
        QSqlQuery q(dm->ADOFields());
        // rowid breaks ties on xh, so rows sharing a position come back in insertion order.
        q.prepare(QStringLiteral("select fields_name,cd,istrue,xh from cxgrid_fields where formname='frmFw' and "
                                 "cxgridname='cxGridDBTableView2' and czy=? order by xh, rowid"));
        q.addBindValue(op);
        EXPECT_TRUE(q.exec());
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), q.value(3).toString());
        return out;
    }

    // "caption:width:shown" of the grid's columns in display order.
    QStringList onScreen() const
    {
        QStringList out;
        for (const auto& l : grid->columnLayouts())
            out << QStringLiteral("%1:%2:%3").arg(l.caption).arg(l.width).arg(l.visible ? 1 : 0);
        return out;
    }

    // Empty gives a folder without the layout file until createFile runs. The shipped-file test
    // uses the default folder, which has it.
    tvtest::ProgramFolder prog{tvtest::ProgramFolder::Empty};
    // Records message boxes instead of showing them; texts() and last().caption are what the tests
    // assert on.
    tvtest::ScriptedDialogs dialogs;
    // Each expect queues a handler for the next modal dialog shown, in order, and shown() lists
    // the dialogs that appeared.
    tvtest::ModalForms forms;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<QWidget> form;
    GridView* grid = nullptr;
};

TEST_F(Layouts, WithoutTheFileEveryGridKeepsItsDesignAndNothingIsCreated)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称")}, false);
    ASSERT_FALSE(dm->LayoutOpen());
    const QStringList design = onScreen();

    // Without the file both readers return an empty string rather than failing.
    EXPECT_EQ(ReadGridLayout(QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), OperatorCode), QString());
    EXPECT_EQ(ReadHiddenColumns(QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), OperatorCode),
              QString());
    // Applying, hiding and saving must all leave the designed grid untouched and must not create
    // the file.
    ApplyGridLayout(QStringLiteral("frmFw"), grid);
    HideBandedColumns(QStringLiteral("frmFw"), grid);
    SaveGridLayout(QStringLiteral("frmFw"), grid);
    EXPECT_EQ(onScreen(), design);

    // Both choosers say so and close; the grid stays as designed.
    forms.expect([](QDialog*) {}).expect([](QDialog*) {});
    tv::core::RunColumnChooser(form.get(), grid, GridKind::Table);
    tv::core::RunColumnChooser(form.get(), grid, GridKind::Banded);
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("字段数据库连接异常！"), QStringLiteral("字段数据库连接异常！")}));
    EXPECT_EQ(dialogs.last().caption, QStringLiteral("提示信息"));
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(onScreen(), design);
    EXPECT_FALSE(QFileInfo::exists(prog.path() + QStringLiteral("bd_fields.mdb")));
}

TEST_F(Layouts, StoredLayoutIsReadAndAppliedForThisOperatorFormAndViewOnly)
{
    start({QStringLiteral("客户名称"), QStringLiteral("房号"), QStringLiteral("面积")});
    insertMine(QStringLiteral("房号"), 107, true, 0);
    insertMine(QStringLiteral("客户名称"), 71, false, 1);
    // Other operators, forms and views never reach this grid.
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("面积"), 33, 0, 0,
            QStringLiteral("op2")});
    insert({QStringLiteral("frmSf"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("面积"), 34, 0, 0});
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView3"), QStringLiteral("面积"), 35, 0, 0});

    // Entries are caption&width&shown&position, each ended by a comma and ordered by position.
    // Only the two rows of operator system, form frmFw and view cxGridDBTableView2 appear.
    EXPECT_EQ(ReadGridLayout(QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), OperatorCode),
              QStringLiteral("房号&107&1&0,客户名称&71&0&1,"));
    ApplyGridLayout(QStringLiteral("frmFw"), grid);
    // 面积 has no row, so it keeps its design width of 80, stays visible and follows the stored
    // columns.
    EXPECT_EQ(onScreen(), (QStringList{QStringLiteral("房号:107:1"), QStringLiteral("客户名称:71:0"),
                                       QStringLiteral("面积:80:1")}));
}

TEST_F(Layouts, ApplyingSkipsWhatDoesNotFitAndClampsPositions)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称"), QStringLiteral("面积"), QStringLiteral("押'金&,")});
    insertMine(QStringLiteral("房号"), 50, true, 99);            // beyond the last column: to the end
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("客户名称"), QVariant(),
            0, 1});                                              // no width: left as designed
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("面积"),
            QStringLiteral("wide"), 0, 2});                      // damaged width: left as designed
    insertMine(QStringLiteral("押'金&,"), 66, false, 0);         // quote, & and , in a caption
    insertMine(QStringLiteral("旧名称"), 90, false, 3);          // a caption no column has any more

    ASSERT_NO_THROW(ApplyGridLayout(QStringLiteral("frmFw"), grid));
    // 押'金&, goes to position 0 and is hidden. 客户名称 and 面积 keep width 80 and stay visible, so a row
    // with an unusable width is skipped as a whole, shown flag included. 房号's 99 ends up last at
    // index 3, and 旧名称 matches no column and changes nothing.
    EXPECT_EQ(onScreen(), (QStringList{QStringLiteral("押'金&,:66:0"), QStringLiteral("客户名称:80:1"),
                                       QStringLiteral("面积:80:1"), QStringLiteral("房号:50:1")}));
}

TEST_F(Layouts, SavingUpdatesOnlyTheRowsThisOperatorHas)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称"), QStringLiteral("面积")});
    insertMine(QStringLiteral("房号"), 80, true, 0);
    insertMine(QStringLiteral("客户名称"), 80, false, 1);
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("房号"), 11, 1, 5,
            QStringLiteral("op2")});

    // The width index is the design index: column 0 is 房号.
    grid->setColumnWidthPx(0, 120);
    // After the move the display order is 面积, 房号, 客户名称, so the saved positions become 1 and 2, and
    // 面积 gets no row because saving only updates existing ones.
    grid->moveColumn(2, 0); // 面积 first: it has no row and gets none
    SaveGridLayout(QStringLiteral("frmFw"), grid);

    EXPECT_EQ(stored(), (QStringList{QStringLiteral("房号:120:1:1"), QStringLiteral("客户名称:80:0:2")}));
    // op2's row for the same caption keeps width 11 and position 5.
    EXPECT_EQ(stored(QStringLiteral("op2")), QStringList{QStringLiteral("房号:11:1:5")});
}

TEST_F(Layouts, FormAppliesWhenShownAndStoresWhenClosed)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称")});
    insertMine(QStringLiteral("客户名称"), 90, true, 0);
    insertMine(QStringLiteral("房号"), 70, true, 1);
    // Hooks the form so that showing applies the stored layout and closing stores it.
    tv::core::KeepGridLayout(form.get(), grid);

    form->show();
    EXPECT_EQ(onScreen(), (QStringList{QStringLiteral("客户名称:90:1"), QStringLiteral("房号:70:1")}));
    // Index 1 is 客户名称's design index, although it is displayed first after the stored order was
    // applied.
    grid->setColumnWidthPx(1, 140); // 客户名称 widened by the operator
    form->close();
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("客户名称:140:1:0"), QStringLiteral("房号:70:1:1")}));
}

TEST_F(Layouts, TableChooserCreatesRowsTheFirstTimeAndAppliesTicks)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称"), QString(), QStringLiteral("面积")});
    grid->setColumnVisible(3, false);
    grid->setColumnWidthPx(1, 95);
    QAction* entry = tv::core::AddColumnChooserEntry(form.get(), grid);
    // The entry is added to the grid's own actions, as the next line checks.
    ASSERT_EQ(entry->text(), QStringLiteral("自定义显示字段"));
    EXPECT_TRUE(grid->actions().contains(entry));

    QStringList listed;
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("字段显示自定义"));
        auto* view = child<QTableView>(d, QStringLiteral("cxGridDBTableView2"));
        QAbstractItemModel* m = view->model();
        // Column 0 holds the caption and column 1 the tick. 2 is Qt::Checked.
        for (int r = 0; r < m->rowCount(); ++r)
            listed << m->index(r, 0).data().toString() + QLatin1Char(':')
                          + QString::number(m->index(r, 1).data(Qt::CheckStateRole).toInt());
        // Clearing 客户名称's box is in the file at once.
        m->setData(m->index(1, 1), Qt::Unchecked, Qt::CheckStateRole);
        // BitBtn19 closes the chooser, after which the ticks are applied to the grid.
        child<QPushButton>(d, QStringLiteral("BitBtn19"))->click();
    });
    entry->trigger();

    // Every column, hidden and caption-less ones too, ticked, in position order.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("房号:2"), QStringLiteral("客户名称:2"), QStringLiteral(":2"),
                                   QStringLiteral("面积:2")}));
    // The first run creates a row for every column, hidden and caption-less ones included. Each
    // row takes the column's current width (95 for 客户名称), its tick as istrue and its position 0 to
    // 3.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("房号:80:1:0"), QStringLiteral("客户名称:95:0:1"),
                                     QStringLiteral(":80:1:2"), QStringLiteral("面积:80:1:3")}));
    // After the chooser: 客户名称 hidden, 面积 (ticked) shown again.
    EXPECT_EQ(onScreen(), (QStringList{QStringLiteral("房号:80:1"), QStringLiteral("客户名称:95:0"),
                                       QStringLiteral(":80:1"), QStringLiteral("面积:80:1")}));
    // A successful first run shows no message box.
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The chooser's row numbers show whole, also past nine.
TEST_F(Layouts, TheChoosersRowNumbersShowWhole)
{
    QStringList captions;
    for (int i = 1; i <= 12; ++i)
        captions << QStringLiteral("列%1").arg(i);
    start(captions);
    QAction* entry = tv::core::AddColumnChooserEntry(form.get(), grid);
    // room starts below needs, so the check fails if the handler never ran.
    int room = 0, needs = 1;
    forms.expect([&](QDialog* d) {
        auto* view = child<QTableView>(d, QStringLiteral("cxGridDBTableView2"));
        ASSERT_EQ(view->model()->rowCount(), 12);
        room = view->verticalHeader()->width();
        needs = view->verticalHeader()->sizeHint().width();
        // The dialog is rejected, since only the header measurements matter here.
        d->reject();
    });
    entry->trigger();
    // The vertical header must be at least as wide as it asks for, so two-digit numbers 10 to 12
    // are not cut.
    EXPECT_GE(room, needs);
}

TEST_F(Layouts, RebuildListsTheViewsColumnsAgainAllTicked)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称")});
    insertMine(QStringLiteral("房号"), 80, false, 0);
    insertMine(QStringLiteral("旧列"), 80, false, 1);
    insert({QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), QStringLiteral("房号"), 11, 0, 0,
            QStringLiteral("op2")});
    // The field name differs from the caption, yet the list and the stored row use the caption.
    grid->addColumn({.caption = QStringLiteral("新列"), .fieldName = QStringLiteral("x"), .width = 44});

    int progressMax = -1;
    QStringList before, after;
    auto names = [](QDialog* d) {
        QStringList out;
        QAbstractItemModel* m = child<QTableView>(d, QStringLiteral("cxGridDBTableView2"))->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    };
    forms.expect([&](QDialog* d) {
        // Before the rebuild the chooser lists the stored rows, including 旧列, which no column has
        // any more.
        before = names(d);
        child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
        after = names(d);
        // With three columns after the rebuild, the bar's maximum is 2.
        progressMax = child<QProgressBar>(d, QStringLiteral("ProgressBar1"))->maximum();
        d->accept();
    });
    tv::core::RunColumnChooser(form.get(), grid);

    EXPECT_EQ(before, (QStringList{QStringLiteral("房号"), QStringLiteral("旧列")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral("房号"), QStringLiteral("客户名称"), QStringLiteral("新列")}));
    EXPECT_EQ(progressMax, 2);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("获取成功！")});
    // The rebuild replaces the operator's rows. 旧列 is gone, and every column is ticked at its view
    // width (新列 44) with positions 0 to 2. 房号's earlier unticked row becomes shown again.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("房号:80:1:0"), QStringLiteral("客户名称:80:1:1"),
                                     QStringLiteral("新列:44:1:2")}));
    // Other operators' rows survive a rebuild unchanged.
    EXPECT_EQ(stored(QStringLiteral("op2")), QStringList{QStringLiteral("房号:11:0:0")});
}

// Closing the chooser during a rebuild (window box, Esc, the program's end
// request) lets the rebuild finish, so no column drops out of the list, and
// the window goes then, without the rebuild's box after it.
TEST_F(Layouts, ClosingDuringARebuildFinishesItBeforeTheWindowGoes)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称"), QStringLiteral("面积")});
    // The guard resets the lifecycle after the loop, even when an assertion ends the test early,
    // so an end request cannot leak into later tests.
    auto endRequest = qScopeGuard([] { tv::ui::AppLifecycle::reset(); });
    enum class Close { WindowBox, Esc, EndRequest };
    const struct {
        Close close;
        const char* name;
    } cases[] = {{Close::WindowBox, "window box"}, {Close::Esc, "Esc"}, {Close::EndRequest, "end request"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from one stale row, so the rebuild has something to replace.
        insertMine(QStringLiteral("旧列"), 80, false, 0);
        dialogs.clear();
        bool shownAfter = true;
        int result = -1;
        forms.expect([&](QDialog* d) {
            // The close arrives as the operator's does: through the rebuild's own message pump.
            QObject::connect(child<QProgressBar>(d, QStringLiteral("ProgressBar1")), &QProgressBar::valueChanged, d,
                             [d, &c](int k) {
                                 // Acting only at value 1 puts the close in the middle of the
                                 // three-column rebuild, while work remains.
                                 if (k != 1)
                                     return;
                                 if (c.close == Close::WindowBox)
                                     QCoreApplication::postEvent(d->windowHandle(), new QCloseEvent);
                                 else if (c.close == Close::Esc)
                                     QCoreApplication::postEvent(d, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                                                  Qt::NoModifier));
                                 else
                                     tv::ui::AppLifecycle::requestEnd();
                             });
            child<QPushButton>(d, QStringLiteral("BitBtn1"))->click();
            // click returns only after the rebuild and the queued close have both run, so
            // visibility and result reflect the close.
            shownAfter = d->isVisible();
            result = d->result();
        });
        tv::core::RunColumnChooser(form.get(), grid);

        EXPECT_FALSE(shownAfter);
        EXPECT_EQ(result, QDialog::Rejected);
        // Not even the rebuild's success box may appear once a close was requested.
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("房号:80:1:0"), QStringLiteral("客户名称:80:1:1"),
                                         QStringLiteral("面积:80:1:2")}));
        // Emptying the table lets the next case start again from one stale row.
        QSqlQuery(dm->ADOFields()).exec(QStringLiteral("delete from cxgrid_fields"));
    }
}

TEST_F(Layouts, BandedChooserListsShownCaptionedColumnsAndOnlyHides)
{
    // The third caption is blanks only, and 备注 is hidden next.
    start({QStringLiteral("房屋押金"), QStringLiteral("押金"), QStringLiteral("  "), QStringLiteral("备注")});
    grid->setColumnVisible(3, false);

    QStringList listed;
    forms.expect([&](QDialog* d) {
        QAbstractItemModel* m = child<QTableView>(d, QStringLiteral("cxGridDBTableView2"))->model();
        for (int r = 0; r < m->rowCount(); ++r)
            listed << m->index(r, 0).data().toString() + QLatin1Char(':')
                          + QString::number(m->index(r, 1).data(Qt::CheckStateRole).toInt());
        m->setData(m->index(0, 1), Qt::Unchecked, Qt::CheckStateRole); // 房屋押金
        child<QPushButton>(d, QStringLiteral("BitBtn19"))->click();
    });
    tv::core::RunColumnChooser(form.get(), grid, GridKind::Banded);

    // Only visible columns with a non-blank caption are listed. The blank caption and the hidden
    // 备注 are left out.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("房屋押金:2"), QStringLiteral("押金:2")}));
    EXPECT_EQ(ReadHiddenColumns(QStringLiteral("frmFw"), QStringLiteral("cxGridDBTableView2"), OperatorCode),
              QStringLiteral("房屋押金,"));
    // Only the whole caption is hidden: 押金 stays.
    EXPECT_EQ(onScreen(), (QStringList{QStringLiteral("房屋押金:80:0"), QStringLiteral("押金:80:1"),
                                       QStringLiteral("  :80:1"), QStringLiteral("备注:80:0")}));

    // Ticking it again does not show it before the form is opened anew.
    QSqlQuery(dm->ADOFields()).exec(QStringLiteral("update cxgrid_fields set istrue=1"));
    HideBandedColumns(QStringLiteral("frmFw"), grid);
    EXPECT_FALSE(grid->columnVisible(0));
}

} // namespace

namespace {

// The program folder as built carries the layout file, and layouts work in it.
TEST(ShippedLayoutFile, OpensAndKeepsALayout)
{
    ResetSession();
    OperatorCode = QStringLiteral("system");
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    tvtest::ProgramFolder prog;
    // The default folder must already carry the layout file, unlike the Empty one the fixture
    // uses.
    ASSERT_TRUE(QFileInfo::exists(prog.path() + QStringLiteral("bd_fields.mdb")));
    auto dm = std::make_unique<TDM>(prog.path());
    ASSERT_TRUE(dm->LayoutOpen());

    QWidget form;
    form.setObjectName(QStringLiteral("frmSf"));
    auto* grid = new GridView(&form);
    grid->setObjectName(QStringLiteral("cxGridDBTableView3"));
    grid->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code"), .width = 80});
    grid->addColumn({.caption = QStringLiteral("金额"), .fieldName = QStringLiteral("je"), .width = 80});
    // Running the chooser first creates the rows, which SaveGridLayout then only updates.
    forms.expect([](QDialog* d) { child<QPushButton>(d, QStringLiteral("BitBtn19"))->click(); });
    tv::core::RunColumnChooser(&form, grid);
    // 金额 (design index 1) is widened to 130 and moved to the front, so it is read back first at
    // position 0.
    grid->setColumnWidthPx(1, 130);
    grid->moveColumn(1, 0);
    SaveGridLayout(QStringLiteral("frmSf"), grid);
    EXPECT_EQ(ReadGridLayout(QStringLiteral("frmSf"), QStringLiteral("cxGridDBTableView3"), OperatorCode),
              QStringLiteral("金额&130&1&0,房号&80&1&1,"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // The data module goes before the session is reset, in the same order TearDown uses.
    dm.reset();
    ResetSession();
}

} // namespace

// A list form that is a modal dialog: OK, Cancel and Esc send it no close
// event, yet the operator's widths must be kept, and stored only once.
TEST_F(Layouts, DialogStoresOnceOnEveryWayItGoesAway)
{
    start({QStringLiteral("房号"), QStringLiteral("客户名称")});
    insertMine(QStringLiteral("房号"), 80, true, 0);
    insertMine(QStringLiteral("客户名称"), 80, true, 1);
    auto* dialog = new QDialog;
    // Replacing form destroys the QWidget from start and the grid it owned, so the grid is built
    // again on the dialog.
    form.reset(dialog);
    form->setObjectName(QStringLiteral("frmFw"));
    grid = new GridView(form.get());
    grid->setObjectName(QStringLiteral("cxGridDBTableView2"));
    grid->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code"), .width = 80});
    grid->addColumn({.caption = QStringLiteral("客户名称"), .fieldName = QStringLiteral("name"), .width = 80});
    tv::core::KeepGridLayout(form.get(), grid);
    // Every stored column row counts one update.
    QSqlQuery q(dm->ADOFields());
    // The trigger adds one row to saves per updated layout row, so one save of this two-column
    // grid counts 2.
    ASSERT_TRUE(q.exec(QStringLiteral("create table saves(n integer)")));
    ASSERT_TRUE(q.exec(QStringLiteral(
        "create trigger count_saves after update on cxgrid_fields begin insert into saves values(1); end")));
    auto updates = [&] {
        QSqlQuery c(dm->ADOFields());
        EXPECT_TRUE(c.exec(QStringLiteral("select count(*) from saves")) && c.next());
        return c.value(0).toInt();
    };

    const struct {
        const char* way;
        std::function<void()> goAway;
    } ways[] = {
        {"accept", [&] { dialog->accept(); }},
        {"reject", [&] { dialog->reject(); }},
        {"Esc", [&] { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"done", [&] { dialog->done(7); }},
        {"close", [&] { dialog->close(); }},
        {"hide", [&] { dialog->hide(); }},
    };
    // The width grows by one for each way (101 to 106), so every case must store a value the
    // previous one did not.
    int width = 100;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        form->show();
        // Events are processed so that showing applies the stored layout before the width is
        // changed.
        QApplication::processEvents();
        ++width;
        grid->setColumnWidthPx(1, width);
        const int before = updates();
        w.goAway();
        QApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
        // Exactly one save per way: both rows updated once.
        EXPECT_EQ(updates() - before, 2); // one save: both rows once
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("房号:80:1:0"),
                                         QStringLiteral("客户名称:%1:1:1").arg(width)}));
        // Going away again while hidden stores nothing more.
        dialog->close();
        dialog->hide();
        EXPECT_EQ(updates() - before, 2);
    }
    EXPECT_TRUE(dialogs.texts().isEmpty());
}
