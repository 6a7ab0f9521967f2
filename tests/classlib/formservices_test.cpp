/*
 * Tests the form helpers: FillTreeByCodeLength building a QTreeWidget from dataset rows,
 * ShowFormModal creating, showing and freeing forms, and GridToExcel writing a table view to an
 * xlsx file. Datasets are faked with the First/Eof/Next/FieldByName shape, once returning a field
 * pointer and once a reference, so the template helper is exercised both ways. tvtest::ModalForms
 * hands each shown dialog to the next queued callback, ScriptedDialogs and DesktopRecorder record
 * message boxes and open requests, and TempDrives maps the D drive to a temp folder.
 */
#include "classlib/csAllClass.h"
#include "platform/excel/Xlsx.h"
#include "platform/system/PathMap.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// The dataset shape the forms use: First/Eof/Next/FieldByName(name)->AsString().
class FakeDataSet {
public:
    struct Field {
        QString text;
        QString AsString() const { return text; }
    };
    explicit FakeDataSet(std::vector<std::map<QString, QString>> rows) : rows_(std::move(rows)) {}
    void First() { pos_ = 0; }
    bool Eof() const { return pos_ >= rows_.size(); }
    void Next() { ++pos_; }
    Field* FieldByName(const QString& name)
    {
        auto& row = rows_.at(pos_);
        auto it = row.find(name);
        if (it == row.end())
            throw std::runtime_error("field not found");
        // One Field object is reused, so each lookup overwrites the text behind any pointer handed
        // out earlier.
        field_.text = it->second;
        return &field_;
    }
    size_t pos() const { return pos_; }

private:
    std::vector<std::map<QString, QString>> rows_;
    // Starting past the end makes any read before First throw from rows_.at.
    size_t pos_ = 99;
    Field field_;
};

FakeDataSet codes(std::initializer_list<const char*> list)
{
    std::vector<std::map<QString, QString>> rows;
    for (const char* c : list)
        rows.push_back({{"code", c}, {"name", QString("n") + c}});
    return FakeDataSet(rows);
}

// "n01(n0101,n0102),n02": the tree's shape in one line.
QString shape(QTreeWidgetItem* item)
{
    // Renders the item's text, then its children in parentheses, recursively, so a whole tree
    // compares as one string.
    QString s = item->text(0);
    if (item->childCount()) {
        QStringList kids;
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += "(" + kids.join(",") + ")";
    }
    return s;
}
QString shape(QTreeWidget& t)
{
    QStringList roots;
    for (int i = 0; i < t.topLevelItemCount(); ++i)
        roots << shape(t.topLevelItem(i));
    return roots.join(",");
}

TclassFormBase& formBase() { return *GetAllClass()->FormBasePart; }

} // namespace

TEST(FillTree, LevelsFollowTheCodeLength)
{
    // The fourth value is the top-level code length: with 2, "0101" goes under "01"; with 0, even
    // "02" nests under "01". A longer code arriving before any shorter one stays at the top level.
    struct Case { std::initializer_list<const char*> codes; int top; const char* tree; } cases[] = {
        {{}, 2, ""},
        {{"01", "0101", "0102", "02"}, 2, "n01(n0101,n0102),n02"},
        {{"01", "0101", "010101", "02"}, 0, "n01(n0101(n010101),n02)"},
        {{"01", "0101", "010101", "02"}, 2, "n01(n0101(n010101)),n02"},
        {{"0101", "01", "02"}, 2, "n0101,n01,n02"},
    };
    for (const auto& c : cases) {
        QTreeWidget tree;
        // A stale item is put in first, so each case also checks that the tree is cleared before
        // filling.
        tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"old"}));
        FakeDataSet ds = codes(c.codes);
        formBase().FillTreeByCodeLength(&tree, ds, "code", "name", c.top);
        EXPECT_EQ(shape(tree), QString(c.tree));
        EXPECT_TRUE(ds.Eof());
    }
}

TEST(FillTree, BuildingRowsGiveAFlatListWithImageOne)
{
    // With a top length of 20 and flag values two characters long, every row lands at the top
    // level, each with image and selected-image index 1.
    FakeDataSet ds({{{"flag", "16"}, {"expand4", "A栋"}}, {{"flag", "16"}, {"expand4", "B栋"}},
                    {{"flag", "16"}, {"expand4", "C栋"}}});
    QTreeWidget tree;
    formBase().FillTreeByCodeLength(&tree, ds, "flag", "expand4", 20);
    EXPECT_EQ(shape(tree), QStringLiteral("A栋,B栋,C栋"));
    EXPECT_EQ(tree.topLevelItem(2)->data(0, TclassFormBase::TreeImageIndexRole).toInt(), 1);
    EXPECT_EQ(tree.topLevelItem(2)->data(0, TclassFormBase::TreeSelectedImageIndexRole).toInt(), 1);
}

namespace {
// FieldByName giving a reference, as the client dataset does.
struct RefDataSet {
    struct Field {
        QString t;
        QString AsString() const { return t; }
    };
    std::vector<Field> rows;
    size_t pos = 0;
    void First() { pos = 0; }
    bool Eof() const { return pos >= rows.size(); }
    void Next() { ++pos; }
    Field& FieldByName(const QString&) { return rows.at(pos); }
};
} // namespace

TEST(FillTree, DataSetsGivingFieldReferencesAndTheOtherArgumentOrder)
{
    RefDataSet ds{{{"01"}, {"0101"}, {"02"}}};
    QTreeWidget tree;
    // Here the code length comes before the field names, and RefDataSet ignores the name, so one
    // column serves as both code and text.
    formBase().FillTreeByCodeLength(&tree, ds, 2, "code", "code");
    EXPECT_EQ(shape(tree), QStringLiteral("01(0101),02"));
}

TEST(FillTree, AMissingFieldRaisesAfterClearing)
{
    QTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"old"}));
    FakeDataSet ds = codes({"01"});
    EXPECT_THROW(formBase().FillTreeByCodeLength(&tree, ds, "nope", "name", 2), std::runtime_error);
    // The tree is cleared before the failing field lookup, so the throw leaves an empty tree
    // rather than the old item.
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

namespace {
class TfrmProbe : public QDialog {
public:
    explicit TfrmProbe(QWidget* parent) : QDialog(parent)
    {
        setObjectName("frmProbe");
        setWindowTitle(QStringLiteral("设计标题"));
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel("x", this));
        ++alive;
    }
    ~TfrmProbe() override { --alive; }
    // Counts live probes; zero after each call shows the helper deleted the form.
    static inline int alive = 0;
};
} // namespace

TEST(ShowFormModal, CaptionCentreAndFreedAfterClose)
{
    tvtest::ModalForms forms;
    QString captionSeen;
    bool parentless = false;
    // The first callback handles the first shown dialog and accepts it; the second rejects, so
    // both ways of closing free the form.
    forms.expect([&](QDialog* d) {
        captionSeen = d->windowTitle();
        parentless = d->parent() == nullptr;
        d->accept();
    });
    forms.expect([&](QDialog* d) {
        captionSeen = d->windowTitle();
        d->reject();
    });
    // A caption argument replaces the title set in the constructor; without one the design title
    // stays.
    formBase().ShowFormModal<TfrmProbe>(QStringLiteral("房屋信息管理"));
    EXPECT_EQ(captionSeen, QStringLiteral("房屋信息管理"));
    EXPECT_TRUE(parentless);
    EXPECT_EQ(TfrmProbe::alive, 0);
    formBase().ShowFormModal<TfrmProbe>();
    EXPECT_EQ(captionSeen, QStringLiteral("设计标题"));
    EXPECT_EQ(TfrmProbe::alive, 0);
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.unexpected(), 0);
}

namespace {
class TfrmFailing : public TfrmProbe {
public:
    using TfrmProbe::TfrmProbe;
    // Throwing from exec stands for a form failing while modal; it must still be freed and dropped
    // from FormRunner's open list.
    int exec() override { throw std::runtime_error("failed while shown"); }
};
} // namespace

TEST(ShowFormModal, AFormFailingWhileShownIsFreedAndTheErrorPassesOn)
{
    EXPECT_THROW(formBase().ShowFormModal<TfrmFailing>(), std::runtime_error);
    EXPECT_EQ(TfrmProbe::alive, 0);
    EXPECT_TRUE(tv::ui::FormRunner::openForms().isEmpty());
}

TEST(ShowFormModal, AFormThatIsNotADialogIsOnlyCreated)
{
    tvtest::ModalForms forms;
    QPointer<QWidget> made;
    // A factory making a plain QWidget is only created, never shown, and the test deletes it
    // itself.
    formBase().ShowFormModal([&] { return made = new QWidget; }, "x");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isVisible());
    EXPECT_TRUE(forms.shown().isEmpty());
    delete made.data();
}

namespace {
// Fixed two-row, three-column table; the amount column gives doubles as cell values while its text
// stays as shown.
class Table : public tv::excel::TableView {
public:
    int columnCount() const override { return 3; }
    QString columnCaption(int c) const override { return QStringList{"房号", "租户", "金额"}[c]; }
    int rowCount() const override { return 2; }
    QString cellText(int r, int c) const override
    {
        static const QStringList rows[] = {{"A101", "张三", "1021"}, {"B202", "李四", "919.77"}};
        return rows[r][c];
    }
    QVariant cellValue(int r, int c) const override
    {
        return c == 2 ? QVariant(cellText(r, c).toDouble()) : QVariant(cellText(r, c));
    }
};
} // namespace

// The sheet is written in any case: the operator is told where it is, and the
// desktop's spreadsheet program (when it has one) is handed the file. The
// "no Excel" text once came even though the file had been written.
TEST(GridToExcel, WritesTheGridSaysWhereAndOpensItWhenTheDesktopCan)
{
    for (const bool program : {true, false}) {
        SCOPED_TRACE(program ? "a spreadsheet program" : "none");
        tvtest::TempDrives drives;
        tvtest::DesktopRecorder desk;
        desk.openSucceeds = program;
        tvtest::ScriptedDialogs dlg;
        // The result says whether the desktop opened the file; the write, the notice naming
        // book1.xlsx on D in native form, and the open attempt happen either way.
        EXPECT_EQ(GetAllClass()->FormPart->GridToExcel(Table(), true), program);
        const QString file = drives.d() + "/book1.xlsx";
        EXPECT_EQ(desk.opened, QStringList{file});
        EXPECT_EQ(dlg.texts(), QStringList{QStringLiteral("已导出到 ") + QDir::toNativeSeparators(file)});
        EXPECT_EQ(dlg.last().caption, QStringLiteral("提示信息"));
        tv::excel::Sheet s;
        ASSERT_TRUE(tv::excel::readXlsxSheet(file, s));
        ASSERT_EQ(s.rowCount(), 3);
        EXPECT_EQ(s.cells[0], (QStringList{"房号", "租户", "金额"}));
        EXPECT_EQ(s.cells[2], (QStringList{"B202", "李四", "919.77"}));
    }
}

TEST(GridToExcel, WithoutTheRightNothingIsWritten)
{
    tvtest::TempDrives drives;
    tvtest::DesktopRecorder desk;
    tvtest::ScriptedDialogs dlg;
    EXPECT_FALSE(GetAllClass()->FormPart->GridToExcel(Table(), false));
    // With the right flag false, only the no-right message appears: no file, no open call.
    EXPECT_EQ(dlg.texts(), QStringList{QStringLiteral("没有导出权力！")});
    EXPECT_FALSE(QFileInfo::exists(drives.d() + "/book1.xlsx"));
    EXPECT_TRUE(desk.opened.isEmpty());
}

TEST(GridToExcel, AnExportThatCannotBeWrittenIsReportedNotRaised)
{
    tvtest::TempDrives drives;
    tvtest::DesktopRecorder desk;
    tvtest::ScriptedDialogs dlg;
    // The export's name taken by a folder.
    QDir().mkpath(drives.d() + "/book1.xlsx/inside");
    EXPECT_FALSE(GetAllClass()->FormPart->GridToExcel(Table(), true));
    ASSERT_EQ(dlg.count(), 1);
    EXPECT_TRUE(dlg.last().text.startsWith(QStringLiteral("导出文件失败"))) << dlg.last().text.toStdString();
    EXPECT_TRUE(desk.opened.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(drives.d() + "/book1.xlsx/inside"));
}
