// Grids and data-aware controls over an in-memory dataset, offscreen.
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include "tests/support/GridInk.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

using namespace tv::widgets;
using tv::data::DataSetState;
using tv::remote::ColumnKind;
using tv::remote::DataPacketWriter;

namespace {

// Houses: id, code, fwlx (type id), myzj (rent), zjyxq (due date), expand10 (rented).
std::shared_ptr<const tv::remote::DataPacket> houses()
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text);
    w.addColumn("fwlx", ColumnKind::Integer);
    w.addColumn("myzj", ColumnKind::Real);
    w.addColumn("zjyxq", ColumnKind::DateTime);
    w.addColumn("expand10", ColumnKind::Boolean);
    const struct {
        int id;
        const char* code;
        int type;
        double rent;
        const char* due;
        bool rented;
    } rows[] = {
        {1, "A101", 7, 1200.5, "2026-03-01 00:00:00.000", true},
        {2, "A102", 8, 800, "2026-04-15 10:00:00.000", false},
        {3, "A103", 99, 1000.25, "2026-05-20 00:00:00.000", true},
    };
    for (const auto& r : rows) {
        w.beginRow();
        w.addInt(r.id);
        w.addText(r.code);
        w.addInt(r.type);
        w.addReal(r.rent);
        w.addText(r.due);
        w.addBool(r.rented);
        w.endRow();
    }
    w.beginRow();   // a house with nothing filled in
    w.addInt(4);
    for (int i = 0; i < 5; ++i)
        w.addNull();
    w.endRow();
    return w.finish();
}

std::shared_ptr<const tv::remote::DataPacket> houseTypes()
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text);
    for (auto [id, name] : {std::pair{7, "一室一厅"}, std::pair{8, "单间"}}) {
        w.beginRow();
        w.addInt(id);
        w.addText(QString::fromUtf8(name));
        w.endRow();
    }
    return w.finish();
}

void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The operator leaves the control (Tab).
void leave(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

struct GridFixture : ::testing::Test {
    ClientDataSet cdsFw, cdsHx;
    DataSource dsFw{&cdsFw};
    // Two styles of the kind the data module shares.
    struct {
        CellStyle StyleYellow{QStringLiteral("StyleYellow"), QColor(255, 255, 128), QColor(128, 0, 0)};
        CellStyle StylePink{QStringLiteral("StylePink"), QColor(241, 201, 213), QColor(128, 0, 0)};
    } styles;
    GridView grid;
    int cCode = -1, cType = -1, cRent = -1, cDue = -1, cRented = -1;

    void SetUp() override
    {
        cdsFw.setData(houses());
        cdsHx.setData(houseTypes());
        grid.setObjectName("cxGridDBTableView2");
        grid.setDataSource(&dsFw);
        cCode = grid.addColumn({.caption = "房号", .fieldName = "code", .width = 107});
        auto lookup = std::make_shared<LookupSource>();
        lookup->dataSet = &cdsHx;
        lookup->keyField = "id";
        lookup->listField = "code";
        cType = grid.addColumn({.caption = "房屋类型", .fieldName = "fwlx", .lookup = lookup});
        cRent = grid.addColumn({.caption = "每月租金", .fieldName = "myzj", .readOnly = false, .displayFormat = "0.00"});
        cDue = grid.addColumn({.caption = "租金有效期", .fieldName = "zjyxq", .displayFormat = "yyyy-MM-dd", .style = &styles.StyleYellow});
        cRented = grid.addColumn({.caption = "已租", .fieldName = "expand10", .editor = ColumnEditor::CheckBox});
        grid.resize(700, 300);
    }
};

} // namespace

TEST_F(GridFixture, ShowsRowsWithFormatsAndLookups)
{
    ASSERT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.displayText(0, cCode), "A101");
    EXPECT_EQ(grid.displayText(0, cType), QStringLiteral("一室一厅"));
    EXPECT_EQ(grid.displayText(2, cType), QString());     // a key the lookup does not know
    EXPECT_EQ(grid.displayText(0, cRent), "1200.50");
    EXPECT_EQ(grid.displayText(1, cDue), "2026-04-15");  // date without time
    EXPECT_EQ(grid.displayText(3, cRent), QString());     // NULL shows empty
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, cRented), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.model()->data(grid.model()->index(1, cRented), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The lookup follows its dataset.
    cdsHx.Last();
    cdsHx.Append();
    cdsHx.FieldByName("id").setAsInteger(99);
    cdsHx.FieldByName("code").setAsString("商铺");
    cdsHx.Post();
    EXPECT_EQ(grid.displayText(2, cType), QStringLiteral("商铺"));

    // Fixed-list lookups.
    auto list = std::make_shared<LookupSource>();
    list->list = {{"True", "是"}, {"False", "否"}};
    const int c = grid.addColumn({.caption = "出租", .fieldName = "expand10", .lookup = list});
    EXPECT_EQ(grid.displayText(1, c), QStringLiteral("否"));
}

TEST_F(GridFixture, FooterSumsAndCountsFollowTheData)
{
    grid.addSummary({.column = cCode, .kind = SummaryKind::Count, .format = "房间数："});
    grid.addSummary({.column = cRent, .kind = SummaryKind::Sum, .format = "0"});
    EXPECT_EQ(grid.footerText(cCode), QStringLiteral("房间数：4"));
    EXPECT_EQ(grid.footerText(cRent), "3001");   // 1200.5 + 800 + 1000.25, NULL skipped
    cdsFw.First();
    cdsFw.Delete();
    EXPECT_EQ(grid.footerText(cCode), QStringLiteral("房间数：3"));
    EXPECT_EQ(grid.footerText(cRent), "1800");
    cdsFw.setFiltered(true);
    cdsFw.setOnFilterRecord([](ClientDataSet& d) { return d.FieldByName("code").AsString() == "A102"; });
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.footerText(cRent), "800");
    cdsFw.EmptyDataSet();
    EXPECT_EQ(grid.footerText(cCode), QStringLiteral("房间数：0"));
}

TEST(FormatNumber, PatternsAsTheListsUseThem)
{
    const struct {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"0", 1234.5, "1235"},   // halves round away from zero, as FormatFloat did
        {"0", 1235.5, "1236"},
        {"0.00", 3.14159, "3.14"},
        {"0.00", -2, "-2.00"},
        {",0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 1234567, "1,234,567"},
        {",0;(,0)", -1500, "(1,500)"},
        {"0.##", 2.5, "2.5"},
        {"0.##", 2, "2"},
        {"记录数：", 12, "记录数：12"},
        {"合计：0.00元", 5, "合计：5.00元"},
        {"", 7, "7"},
        {"", 0.5, "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text)) << c.format << " " << c.value;
}

TEST_F(GridFixture, StylesFromColumnAndCallback)
{
    const QAbstractItemModel* m = grid.model();
    EXPECT_EQ(m->data(m->index(0, cDue), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
    EXPECT_EQ(m->data(m->index(0, cDue), Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
    EXPECT_FALSE(m->data(m->index(0, cCode), Qt::BackgroundRole).isValid());
    // Rows not rented in pink.
    grid.setOnGetContentStyle([&](GridView& g, int row, int) -> const CellStyle* {
        return g.rowValue(row, "expand10").toBool() ? nullptr : &styles.StylePink;
    });
    EXPECT_EQ(m->data(m->index(1, cCode), Qt::BackgroundRole).value<QColor>(), QColor(241, 201, 213));
    EXPECT_EQ(m->data(m->index(0, cDue), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 128));
}

TEST_F(GridFixture, CurrentRowKeepsItsCellColoursAndIsFramed)
{
    // Row A102 (not rented) in pink, as an idle-house rule colours it; its
    // 租金有效期 keeps the column's yellow.
    grid.setOnGetContentStyle([&](GridView& g, int row, int column) -> const CellStyle* {
        return column == cDue || g.rowValue(row, "expand10").toBool() ? nullptr : &styles.StylePink;
    });
    grid.setColumnWidthPx(cDue, 160); // room right of the date text
    grid.show();
    grid.setFocus();
    QApplication::processEvents();
    grid.setCurrentIndex(grid.model()->index(1, cCode));
    ASSERT_EQ(grid.currentRow(), 1);
    const QImage shot = grid.viewport()->grab().toImage();
    const QPalette& pal = grid.palette();
    const QList<QColor> marks{pal.color(QPalette::Active, QPalette::Highlight),
                              pal.color(QPalette::Inactive, QPalette::Highlight)};

    // The styled current row: pink inside, a highlight frame at its top edge.
    // (The current cell itself also carries the style's faint focus mark.)
    const QRect styled = grid.visualRect(grid.model()->index(1, cType));
    // Sampled right of the cell's text.
    EXPECT_EQ(QColor(shot.pixel(styled.right() - 4, styled.center().y())), QColor(241, 201, 213));
    EXPECT_TRUE(marks.contains(QColor(shot.pixel(styled.center().x(), styled.top()))));
    // The yellow column keeps its colour on the current row as well.
    const QRect due = grid.visualRect(grid.model()->index(1, cDue));
    EXPECT_EQ(QColor(shot.pixel(due.right() - 4, due.center().y())), QColor(255, 255, 128));
    // A current row without a style is highlighted as usual.
    grid.setOnGetContentStyle({});
    grid.setCurrentIndex(grid.model()->index(0, cCode));
    const QImage plain = grid.viewport()->grab().toImage();
    const QRect code = grid.visualRect(grid.model()->index(0, cType));
    EXPECT_TRUE(marks.contains(QColor(plain.pixel(code.right() - 4, code.center().y()))));
}

TEST_F(GridFixture, CursorFollowsSelectionBothWays)
{
    grid.setCurrentIndex(grid.model()->index(2, cCode));
    EXPECT_EQ(cdsFw.RecNo(), 3);
    cdsFw.First();
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(cdsFw.Locate("code", Value("A102")));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▸"));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
}

// A new row dropped (取消 of 新增) leaves the set on the row it was on
// before, and the grid with it, wherever the row was added.
TEST_F(GridFixture, DroppedNewRowLeavesTheCursorOnTheRowBeforeIt)
{
    for (int on : {1, 3}) {
        SCOPED_TRACE(on);
        grid.setCurrentIndex(grid.model()->index(on - 1, cCode));
        const QString code = cdsFw.FieldByName("code").AsString();
        cdsFw.Insert();
        cdsFw.FieldByName("code").setAsString("NEW");
        cdsFw.Cancel();
        EXPECT_EQ(cdsFw.FieldByName("code").AsString(), code);
        EXPECT_EQ(grid.currentRow(), cdsFw.RecNo() - 1);
        EXPECT_EQ(grid.model()->rowCount(), 4);
    }
}

TEST_F(GridFixture, EditableColumnsWriteReadOnlyColumnsDoNot)
{
    QAbstractItemModel* m = grid.model();
    EXPECT_FALSE(m->flags(m->index(1, cRent)) & Qt::ItemIsEditable);   // the grid is read-only
    grid.setEditable(true);
    EXPECT_TRUE(m->flags(m->index(1, cRent)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(1, cCode)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(m->index(1, cRent), "950", Qt::EditRole));
    EXPECT_FALSE(m->setData(m->index(1, cCode), "X", Qt::EditRole));
    EXPECT_FALSE(m->setData(m->index(1, cRent), "abc", Qt::EditRole));   // refused, nothing changes
    EXPECT_EQ(cdsFw.State(), DataSetState::Browse);
    EXPECT_EQ(cdsFw.RecNo(), 2);
    EXPECT_EQ(cdsFw.FieldByName("myzj").AsFloat(), 950.0);
    EXPECT_EQ(cdsFw.FieldByName("code").AsString(), "A102");
    EXPECT_EQ(cdsFw.ChangeCount(), 1);
    EXPECT_EQ(grid.displayText(1, cRent), "950.00");

    // A ticked check box column writes the flag.
    grid.column(cRented).readOnly = false;
    EXPECT_TRUE(m->flags(m->index(1, cRented)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m->setData(m->index(1, cRented), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(cdsFw.FieldByName("expand10").AsBoolean());
    EXPECT_EQ(m->data(m->index(1, cRented), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(GridFixture, LayoutHooksMoveHideAndResize)
{
    grid.moveColumn(cDue, 0);
    grid.setColumnVisible(cType, false);
    grid.setColumnWidthPx(cCode, 71);
    grid.moveColumn(cRented, 99);   // beyond the last: the end
    const auto layout = grid.columnLayouts();
    ASSERT_EQ(layout.size(), 5u);
    EXPECT_EQ(layout[0].caption, QStringLiteral("租金有效期"));
    EXPECT_EQ(layout[0].position, 0);
    EXPECT_EQ(layout[1].caption, QStringLiteral("房号"));
    EXPECT_EQ(layout[1].width, 71);
    EXPECT_EQ(layout[2].fieldName, "fwlx");
    EXPECT_FALSE(layout[2].visible);
    EXPECT_EQ(layout[4].caption, QStringLiteral("已租"));
    EXPECT_EQ(grid.viewName(), "cxGridDBTableView2");

    // The export sees the visible columns in display order, numbers as numbers.
    const tv::excel::TableView& view = grid;
    ASSERT_EQ(view.columnCount(), 4);
    EXPECT_EQ(view.columnCaption(0), QStringLiteral("租金有效期"));
    EXPECT_EQ(view.columnCaption(2), QStringLiteral("每月租金"));
    EXPECT_EQ(view.rowCount(), 4);
    EXPECT_EQ(view.cellText(0, 0), "2026-03-01");
    EXPECT_EQ(view.cellText(0, 2), "1200.50");
    EXPECT_EQ(view.cellValue(0, 2).toDouble(), 1200.5);
    EXPECT_EQ(view.cellText(0, 3), QStringLiteral("√"));

    // Showing a hidden column gives back its width.
    grid.setColumnVisible(cType, true);
    EXPECT_EQ(grid.columnLayouts()[2].width, 80);
}

TEST_F(GridFixture, ReloadingTheDataKeepsTheOperatorsLayout)
{
    grid.setColumnWidthPx(cCode, 140);
    grid.moveColumn(cRent, 0);
    grid.setColumnVisible(cType, false);
    const auto before = grid.columnLayouts();
    grid.setCurrentIndex(grid.model()->index(3, cCode));
    cdsFw.setData(houses());   // the list refreshed after a save
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cCode), 140);
    const auto after = grid.columnLayouts();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].column, before[i].column) << i;
        EXPECT_EQ(after[i].width, before[i].width) << i;
        EXPECT_EQ(after[i].visible, before[i].visible) << i;
    }
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.currentRow(), 0);   // the reload put the cursor on the first row
}

TEST_F(GridFixture, ChangesWhileControlsAreDisabledShowAfterwards)
{
    grid.addSummary({.column = cCode, .kind = SummaryKind::Count});
    grid.show();
    cdsFw.DisableControls();
    cdsFw.Close();
    cdsFw.CreateDataSet({{"x", ColumnKind::Text, 0}});   // fewer columns than the grid shows
    cdsFw.Append();
    cdsFw.FieldByName("x").setAsString("only");
    cdsFw.Post();
    EXPECT_FALSE(grid.grab().isNull());   // painting stale rows must not touch missing fields
    for (int c = 0; c < grid.ColumnCount(); ++c)
        for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), int(Qt::CheckStateRole), int(Qt::BackgroundRole)})
            grid.model()->data(grid.model()->index(0, c), role);
    cdsFw.EnableControls();
    EXPECT_EQ(grid.model()->rowCount(), 1);
    EXPECT_EQ(grid.displayText(0, cCode), QString());   // no field "code" now
    EXPECT_EQ(grid.footerText(cCode), "1");
}

TEST_F(GridFixture, BandedHeaderIsTwoLevelsHigh)
{
    const int plain = grid.horizontalHeader()->sizeHint().height();
    grid.setBands({"基础资料", "详细信息"});
    grid.column(cCode).band = 0;
    grid.column(cType).band = 0;
    grid.column(cRent).band = 1;
    EXPECT_EQ(grid.horizontalHeader()->sizeHint().height(), 2 * plain);
    grid.show();
    QApplication::processEvents();
    EXPECT_FALSE(grid.horizontalHeader()->grab().isNull());   // paints without trouble

    // The first band stays at the left: its columns first, shown by the overlay.
    grid.column(cDue).band = 0;
    grid.setFixedBand(0);
    QApplication::processEvents();
    const auto layout = grid.columnLayouts();
    EXPECT_EQ(layout[0].column, cCode);
    EXPECT_EQ(layout[1].column, cType);
    EXPECT_EQ(layout[2].column, cDue);
    QTableView* fixed = grid.fixedView();
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_FALSE(fixed->isColumnHidden(cCode));
    EXPECT_TRUE(fixed->isColumnHidden(cRent));
    const int due = grid.columnWidthPx(cDue);   // widened to its dates when it got them
    EXPECT_EQ(grid.fixedWidth(), 107 + 80 + due);
    EXPECT_EQ(fixed->width(), grid.fixedWidth());
    grid.setColumnVisible(cType, false);
    EXPECT_TRUE(fixed->isColumnHidden(cType));
    EXPECT_EQ(grid.fixedWidth(), 107 + due);
    grid.setColumnWidthPx(cCode, 120);
    EXPECT_EQ(fixed->columnWidth(cCode), 120);
    // The overlay shares the selection: choosing a row there moves the cursor.
    fixed->setCurrentIndex(fixed->model()->index(2, cCode));
    EXPECT_EQ(cdsFw.RecNo(), 3);
    EXPECT_FALSE(grid.grab().isNull());
}

// Columns fit their caption, their footer and the texts of their first rows
// when they first get rows: widened, never narrowed, up to a limit; a width a
// saved layout gave stays, and so does each width after that first fitting.
TEST(GridContentFit, ColumnsWidenToTheirFirstRowsUnlessALayoutGaveTheirWidth)
{
    const QString room = QStringLiteral("A区1栋1001#1"), id = QStringLiteral("440106199001011234");
    auto packet = [](const QStringList& values, int rows) {
        DataPacketWriter w;
        for (const char* name : {"code", "note", "sfzh", "wide", "kept"})
            w.addColumn(name, ColumnKind::Text);
        for (int r = 0; r < rows; ++r) {
            w.beginRow();
            for (const QString& v : values)
                w.addText(v);
            w.endRow();
        }
        return w.finish();
    };
    ClientDataSet cds;
    DataSource src{&cds};
    GridView grid;
    grid.setDataSource(&src);
    const int cCode = grid.addColumn({.caption = QStringLiteral("房号"), .fieldName = "code", .width = 40});
    const int cNote = grid.addColumn({.caption = QStringLiteral("详细说明"), .fieldName = "note", .width = 40});
    const int cId = grid.addColumn({.caption = QStringLiteral("身份证号"), .fieldName = "sfzh", .width = 40});
    const int cWide = grid.addColumn({.caption = QStringLiteral("宽"), .fieldName = "wide", .width = 300});
    const int cKept = grid.addColumn({.caption = QStringLiteral("存"), .fieldName = "kept", .width = 40});
    grid.addSummary({.column = cCode, .kind = SummaryKind::Count, .format = QStringLiteral("记录数：")});
    grid.setColumnWidthPx(cId, 50);   // a saved layout, applied before the rows came
    cds.setData(packet({room, QString(200, QChar(0x6C34)), id, QStringLiteral("x"), QStringLiteral("y")}, 1200));

    const QFontMetrics fm = grid.fontMetrics();
    const int roomWidth = grid.horizontalHeader()->sectionSize(cCode);
    EXPECT_GE(roomWidth - 8, fm.horizontalAdvance(room));
    EXPECT_GE(roomWidth - 8, fm.horizontalAdvance(grid.footerText(cCode)));   // "记录数：1200"
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cNote), 360);   // a long note is cut at the limit
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cId), 50);       // the layout's width stays
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cWide), 300);    // never narrowed
    EXPECT_EQ(grid.columnWidthPx(cCode), roomWidth);

    // Later rows (a refresh after a save) leave the widths as they are.
    grid.setColumnWidthPx(cKept, 45);   // the operator's, say
    cds.setData(packet({room + room, QStringLiteral("短"), id + id, QStringLiteral("x"), room + room}, 3));
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cCode), roomWidth);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cNote), 360);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(cKept), 45);
}

// On a wide list only the columns in view (and about a view either side)
// are fitted when the rows come; a column further right is fitted when it is
// scrolled to, and reading its width (a layout saved, an export) gives its
// fitted width. A hidden column fits when it is shown.
TEST(GridContentFit, ColumnsOutOfViewFitWhenScrolledToOrRead)
{
    constexpr int kColumns = 60;
    const QString room = QStringLiteral("A区1栋1001#1");
    DataPacketWriter w;
    for (int c = 0; c < kColumns; ++c)
        w.addColumn(QStringLiteral("f%1").arg(c), ColumnKind::Text);
    for (int r = 0; r < 50; ++r) {
        w.beginRow();
        for (int c = 0; c < kColumns; ++c)
            w.addText(room);
        w.endRow();
    }
    ClientDataSet cds;
    DataSource src{&cds};
    GridView grid;
    grid.setDataSource(&src);
    for (int c = 0; c < kColumns; ++c)
        grid.addColumn({.caption = QStringLiteral("列%1").arg(c), .fieldName = QStringLiteral("f%1").arg(c), .width = 30});
    const int hidden = 3;
    grid.setColumnVisible(hidden, false);
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    auto* header = grid.horizontalHeader();
    const int last = kColumns - 1;
    const int unfitted = header->sectionSize(last);   // the caption's width
    cds.setData(w.finish());

    const int fits = grid.fontMetrics().horizontalAdvance(room) + 8;
    EXPECT_GE(header->sectionSize(0), fits);
    EXPECT_EQ(header->sectionSize(last), unfitted);   // far out of view: not yet
    EXPECT_EQ(header->sectionSize(kColumns - 2), unfitted);

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GE(header->sectionSize(last), fits);

    EXPECT_GE(grid.columnWidthPx(kColumns / 2), fits);   // read: fitted now
    EXPECT_GE(header->sectionSize(kColumns / 2), fits);
    grid.horizontalScrollBar()->setValue(0);
    QApplication::processEvents();
    grid.setColumnVisible(hidden, true);
    EXPECT_GE(header->sectionSize(hidden), fits);
}

// A footer is painted whole however it came to be longer than its column's
// first fitting: a summary added after the column fitted the rows (a form built
// over rows another form still holds), an amount edited into a larger sum.
TEST(GridContentFit, AFooterIsPaintedWholeWhenItOutgrowsItsColumn)
{
    const struct {
        const char* what;
        const char* field;
        SummaryKind kind;
        const char* format;
        const char* edited;   // a new rent for the second row, or nullptr
    } cases[] = {
        {"a count added after the rows", "code", SummaryKind::Count, "记录数：", nullptr},
        {"a sum grown by an edit", "myzj", SummaryKind::Sum, "0.00", "98765432.25"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ClientDataSet cds;
        DataSource src{&cds};
        cds.setData(houses());
        GridView grid;
        grid.setDataSource(&src);
        grid.setEditable(true);
        const int c = grid.addColumn({.caption = QStringLiteral("列"), .fieldName = k.field, .width = 30, .readOnly = false});
        grid.resize(400, 200);
        grid.show();
        QApplication::processEvents();
        grid.addSummary({.column = c, .kind = k.kind, .format = QString::fromUtf8(k.format)});
        if (k.edited)
            ASSERT_TRUE(grid.model()->setData(grid.model()->index(1, c), QString::fromLatin1(k.edited), Qt::EditRole));
        QApplication::processEvents();
        const tvtest::FooterInk ink = tvtest::footerInk(grid, c);
        ASSERT_GT(ink.whole, 0) << grid.footerText(c).toStdString();
        EXPECT_GE(ink.painted, ink.whole - 1) << grid.footerText(c).toStdString() << " cut";
    }
}

TEST(DataControls, EditWritesIntoTheCurrentRowAndFollowsTheCursor)
{
    ClientDataSet cds;
    cds.setData(houses());
    DataSource src(&cds);
    DBEdit RzDBEdit1;
    RzDBEdit1.setDataSource(&src);
    RzDBEdit1.setDataField("code");
    DBNumberEdit rent;
    rent.setDataSource(&src);
    rent.setDataField("myzj");
    rent.setDisplayFormat("0.00");
    DBCheckBox rented;
    rented.setDataSource(&src);
    rented.setDataField("expand10");
    DBDateEdit due;
    due.setDataSource(&src);
    due.setDataField("zjyxq");
    DBMemo memo;
    memo.setDataSource(&src);
    memo.setDataField("code");

    EXPECT_EQ(RzDBEdit1.text(), "A101");
    EXPECT_EQ(rent.text(), "1200.50");
    EXPECT_TRUE(rented.isChecked());
    EXPECT_EQ(due.date(), QDate(2026, 3, 1));
    cds.Next();
    EXPECT_EQ(RzDBEdit1.text(), "A102");
    EXPECT_FALSE(rented.isChecked());
    EXPECT_EQ(memo.toPlainText(), "A102");

    // Typing starts the edit state and writes into the current row.
    RzDBEdit1.setCursorPosition(4);
    type(&RzDBEdit1, "-1");
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102-1");
    EXPECT_EQ(memo.toPlainText(), "A102-1");   // the other control follows
    rented.click();
    EXPECT_TRUE(cds.FieldByName("expand10").AsBoolean());
    due.setDate(QDate(2027, 1, 31));
    EXPECT_EQ(cds.FieldByName("zjyxq").AsValue().toText(), "2027-01-31 00:00:00.000");
    cds.Post();
    EXPECT_EQ(cds.ChangeCount(), 1);

    // Cancel shows the stored value again.
    cds.Edit();
    RzDBEdit1.setCursorPosition(RzDBEdit1.text().size());
    type(&RzDBEdit1, "x");
    cds.Cancel();
    EXPECT_EQ(RzDBEdit1.text(), "A102-1");

    // A NULL row shows empty controls; a number edit leaves text it cannot read alone.
    cds.Last();
    EXPECT_EQ(RzDBEdit1.text(), QString());
    EXPECT_EQ(rent.text(), QString());
    EXPECT_EQ(due.text().trimmed(), QString());
    type(&rent, "12.5");
    EXPECT_EQ(cds.FieldByName("myzj").AsFloat(), 12.5);

    // A spin edit writes whole numbers into an integer field.
    DBSpinEdit type_;
    type_.setDataSource(&src);
    type_.setDataField("fwlx");
    type_.setValue(3);
    EXPECT_EQ(cds.FieldByName("fwlx").AsInteger(), 3);
    cds.Post();
    cds.First();
    EXPECT_EQ(type_.value(), 7.0);
}

// The combo writes only what the operator picks or types: items added after
// binding, a row move or the program setting the text leave the row as it is.
TEST(DataControls, ComboWritesOnlyTheOperatorsChoice)
{
    ClientDataSet cds;
    cds.setData(houses()); // codes A101, A102, A103
    DataSource src(&cds);
    cds.Next();            // A102
    DBComboBox combo;
    combo.setDataSource(&src);
    combo.setDataField("code");
    combo.addItems({"A101", "A102", "B1"}); // filled after binding
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");
    EXPECT_EQ(combo.currentText(), "A102");
    combo.setCurrentIndex(0); // the program, not the operator
    combo.clear();
    combo.addItem("A103");
    cds.Next();
    EXPECT_EQ(combo.currentText(), "A103");
    cds.Prior();
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "A102");

    combo.addItem("B1");
    tvtest::choose(&combo, "B1");
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    EXPECT_EQ(cds.FieldByName("code").AsString(), "B1");
    cds.Cancel();

    // An editable combo: the program's text stays out, the operator's typing goes in.
    combo.setEditable(true);
    combo.setEditText("X9");
    EXPECT_EQ(cds.State(), DataSetState::Browse);
    combo.lineEdit()->selectAll();
    for (const QChar c : QStringLiteral("C7")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(combo.lineEdit(), &press);
    }
    EXPECT_EQ(cds.FieldByName("code").AsString(), "C7");
}

TEST(DataControls, CombosWriteTextOrKey)
{
    ClientDataSet cds, types;
    cds.setData(houses());
    types.setData(houseTypes());
    DataSource src(&cds);
    DBComboBox combo;
    combo.addItems({"A101", "A102", "B1"});
    combo.setDataSource(&src);
    combo.setDataField("code");
    DBLookupComboBox lookup;
    lookup.setListSource(&types, "id", "code");
    lookup.setDataSource(&src);
    lookup.setDataField("fwlx");
    EXPECT_EQ(combo.currentText(), "A101");
    EXPECT_EQ(lookup.currentText(), QStringLiteral("一室一厅"));
    lookup.setCurrentIndex(lookup.findText(QStringLiteral("单间")));
    EXPECT_EQ(cds.State(), DataSetState::Edit);
    EXPECT_EQ(cds.FieldByName("fwlx").AsInteger(), 8);
    tvtest::choose(&combo, "B1");
    EXPECT_EQ(cds.FieldByName("code").AsString(), "B1");
    cds.Post();
    cds.Next();
    EXPECT_EQ(combo.currentText(), "A102");
    EXPECT_EQ(lookup.currentText(), QStringLiteral("单间"));

    // The lookup's choices follow its list; a label shows without editing.
    types.Append();
    types.FieldByName("id").setAsInteger(99);
    types.FieldByName("code").setAsString("商铺");
    types.Post();
    EXPECT_EQ(lookup.count(), 3);
    DBText label;
    label.setDataSource(&src);
    label.setDataField("code");
    EXPECT_EQ(label.text(), "A102");
    EXPECT_EQ(cds.State(), DataSetState::Browse);
}

// An amount typed wrong never leaves a part of itself in the row: while it is
// typed and after it is left the field holds what it held before, the edit
// keeps the text typed (selected, to be typed over) and the operator is told
// once. Over a number field, and a
// number edit over a text field (amounts kept as text), and whole numbers only.
TEST(DataControls, AmountThatIsNoNumberIsRefusedWhole)
{
    struct Case {
        const char* typed;
        bool refused;
        const char* stored;   // the field's text afterwards
    };
    const Case cases[] = {
        {"78o0", true, nullptr}, {"7,800", true, nullptr}, {"78..0", true, nullptr},
        {"1e", true, nullptr},   {"inf", true, nullptr},   {" 7800", false, "7800"},
        {"7800 ", false, "7800"}, {"", false, ""},
    };
    const char* const kinds[] = {"real field", "number edit over text", "whole numbers"};
    for (const char* kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + " / \"" + c.typed + "\"");
            tv::remote::DataPacketWriter w;
            w.addColumn("myzj", ColumnKind::Real);
            w.addColumn("expand12", ColumnKind::Text);
            w.addColumn("jfdate", ColumnKind::Integer);
            w.beginRow();
            w.addReal(1200.5);
            w.addText("1200.5");
            w.addInt(15);
            w.endRow();
            ClientDataSet cds;
            cds.setData(w.finish());
            DataSource src(&cds);
            tvtest::ScriptedDialogs dialogs;
            std::unique_ptr<DBEdit> edit;
            const char* field = "myzj";
            QString before = "1200.5";
            if (kind == kinds[0]) {
                edit = std::make_unique<DBEdit>();
            } else if (kind == kinds[1]) {
                edit = std::make_unique<DBNumberEdit>();
                field = "expand12";
            } else {
                auto* n = new DBNumberEdit;
                n->setDecimals(0);
                edit.reset(n);
                field = "jfdate";
                before = "15";
            }
            edit->setDataSource(&src);
            edit->setDataField(field);
            edit->selectAll();
            type(edit.get(), c.typed);
            if (!*c.typed) {
                edit->selectAll();
                QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(edit.get(), &del);
            }
            if (c.refused)   // nothing of it while it is typed
                EXPECT_EQ(cds.FieldByName(field).AsString(), before);
            leave(edit.get());
            if (c.refused) {
                EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
                EXPECT_EQ(cds.FieldByName(field).AsString(), before);
                EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
                EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.typed));
            } else {
                EXPECT_EQ(dialogs.count(), 0);
                const QString stored = QString::fromLatin1(c.stored);
                EXPECT_EQ(cds.FieldByName(field).AsString(), kind == kinds[2] && !stored.isEmpty() ? "7800" : stored);
            }
            // A form's exit rule that checked first leaves nothing to tell again.
            dialogs.clear();
            edit->selectAll();
            type(edit.get(), "5x");
            EXPECT_FALSE(edit->checkNumber());
            leave(edit.get());
            EXPECT_EQ(dialogs.count(), 1);
        }
    }
}

// A day the month does not have is neither completed into another day nor
// moved to the month's end: leaving says so, and the field and the edit keep
// the previous date.
TEST(DataControls, ImpossibleDateIsRefusedAndThePreviousDateKept)
{
    struct Case {
        QDate before;
        QDateTimeEdit::Section section;
        const char* typed;
        QDate after;   // invalid: refused
        bool enter;    // left with Enter instead of Tab
    };
    const Case cases[] = {
        {QDate(2027, 2, 15), QDateTimeEdit::DaySection, "30", QDate(), false},
        {QDate(1990, 2, 15), QDateTimeEdit::DaySection, "30", QDate(), false},
        {QDate(2027, 4, 15), QDateTimeEdit::DaySection, "31", QDate(), true},
        {QDate(2027, 2, 15), QDateTimeEdit::DaySection, "29", QDate(), false},
        {QDate(2027, 1, 30), QDateTimeEdit::MonthSection, "02", QDate(), false},
        {QDate(2028, 2, 15), QDateTimeEdit::DaySection, "29", QDate(2028, 2, 29), false},
        {QDate(2027, 2, 15), QDateTimeEdit::DaySection, "3", QDate(2027, 2, 3), false},
        {QDate(2027, 2, 15), QDateTimeEdit::DaySection, "28", QDate(2027, 2, 28), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toString(Qt::ISODate).toStdString() + " " + c.typed);
        tv::remote::DataPacketWriter w;
        w.addColumn("enddate", ColumnKind::DateTime);
        w.beginRow();
        w.addText(c.before.toString(Qt::ISODate) + " 00:00:00.000");
        w.endRow();
        ClientDataSet cds;
        cds.setData(w.finish());
        DataSource src(&cds);
        tvtest::ScriptedDialogs dialogs;
        DBDateEdit edit;
        edit.setDataSource(&src);
        edit.setDataField("enddate");
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        edit.setSelectedSection(c.section);
        for (const char* k = c.typed; *k; ++k) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*k - '0'), Qt::NoModifier, QString(QChar(*k)));
            QApplication::sendEvent(&edit, &press);
        }
        if (c.enter) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&edit, &enter);
        }
        leave(&edit);
        const QDate expected = c.after.isValid() ? c.after : c.before;
        EXPECT_EQ(cds.FieldByName("enddate").AsDateTime().date(), expected);
        EXPECT_EQ(edit.date(), expected);
        EXPECT_EQ(edit.text(), expected.toString(QStringLiteral("yyyy-MM-dd")));
        if (c.after.isValid())
            EXPECT_EQ(dialogs.count(), 0);
        else
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入正确的日期！")});
    }
}
