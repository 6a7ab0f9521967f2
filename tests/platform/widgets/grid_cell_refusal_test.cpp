// A number or date typed into a grid's cell is never dropped: a text its
// column cannot take is refused when the cell is left, however it is left,
// with the same message the boxes give (Qt's own box, closed by a click); the
// cell's editor keeps the text typed, with the focus, the row holds what it
// held (nothing posted), and the click that tried to leave it (on a button, on
// another row) does nothing else. Real keys and clicks, in a shown window.
#include "platform/widgets/GridView.h"

#include "tests/support/OperatorInput.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tv::widgets;
using tv::remote::ColumnKind;
using tv::remote::DataPacketWriter;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QString kNotANumber = QStringLiteral("输入不正确，请输入数值型！");
const QString kNotADate = QStringLiteral("输入不正确，请输入正确的日期！");

// A work list: id, code, a reading (real), a day of the month (whole), a due date.
std::shared_ptr<const tv::remote::DataPacket> rows()
{
    DataPacketWriter w;
    w.addColumn("id", ColumnKind::Integer);
    w.addColumn("code", ColumnKind::Text);
    w.addColumn("ls", ColumnKind::Real);
    w.addColumn("jfdate", ColumnKind::Integer);
    w.addColumn("zjyxq", ColumnKind::DateTime);
    for (int i = 1; i <= 3; ++i) {
        w.beginRow();
        w.addInt(i);
        w.addText(QStringLiteral("A10%1").arg(i));
        w.addReal(100 * i);
        w.addInt(10 + i);
        w.addText(QStringLiteral("2024-0%1-01 00:00:00.000").arg(i + 3));
        w.endRow();
    }
    return w.finish();
}

struct GridCells : ::testing::Test {
    QWidget window;
    ClientDataSet cds;
    DataSource src{&cds};
    GridView* grid = nullptr;
    QPushButton* run = nullptr;
    int clicks = 0;
    tvtest::ScriptedDialogs dialogs;

    void SetUp() override
    {
        cds.setData(rows());
        auto* box = new QVBoxLayout(&window);
        grid = new GridView(&window);
        grid->setObjectName(QStringLiteral("cxGridDBTableView1"));
        grid->setDataSource(&src);
        grid->setEditable(true);
        grid->addColumn({.caption = QStringLiteral("房号"), .fieldName = QStringLiteral("code"), .readOnly = false});
        grid->addColumn({.caption = QStringLiteral("冷水现刻度"), .fieldName = QStringLiteral("ls"), .readOnly = false,
                         .displayFormat = QStringLiteral(",0.00")});
        grid->addColumn({.caption = QStringLiteral("交费日"), .fieldName = QStringLiteral("jfdate"), .readOnly = false});
        grid->addColumn({.caption = QStringLiteral("租金有效期"), .fieldName = QStringLiteral("zjyxq"), .readOnly = false,
                         .displayFormat = QStringLiteral("yyyy-MM-dd")});
        box->addWidget(grid);
        run = new QPushButton(QStringLiteral("审核并计算费用"), &window);
        box->addWidget(run);
        QObject::connect(run, &QPushButton::clicked, [this] { ++clicks; });
        window.resize(600, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        dialogs.onScreen();
    }

    QRect cellRect(int row, int column) const
    {
        return grid->visualRect(grid->model()->index(row, column));
    }
    // A click on the cell, then the keys: the first opens the cell's editor.
    void typeIntoCell(int row, const QString& field, const QString& text)
    {
        const int c = grid->columnByField(field);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(row, c).center());
        tvtest::typeKeys(text);
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    QString stored(int row, const QString& field) const { return cds.cellText(row, cds.FieldIndex(field)); }
};

} // namespace

TEST_F(GridCells, ATextItsColumnCannotTakeIsRefusedHoweverTheCellIsLeft)
{
    struct Case {
        const char* field;
        const char* typed;
        const QString& message;
    };
    const Case cases[] = {
        {"ls", "1o5", kNotANumber},       {"ls", "12x", kNotANumber},       {"ls", "1,030", kNotANumber},
        {"ls", "1e", kNotANumber},        {"jfdate", "12.5", kNotANumber},  {"jfdate", "1o", kNotANumber},
        {"zjyxq", "2024-02-30", kNotADate}, {"zjyxq", "2024-13-01", kNotADate}, {"zjyxq", "2024/06/30", kNotADate},
    };
    enum class Leave { Enter, Tab, Down, ClickOnButton, ClickOnAnotherRow };
    const std::pair<Leave, const char*> leaves[] = {{Leave::Enter, "Enter"},
                                                    {Leave::Tab, "Tab"},
                                                    {Leave::Down, "Down"},
                                                    {Leave::ClickOnButton, "a click on the button"},
                                                    {Leave::ClickOnAnotherRow, "a click on another row"}};
    for (const Case& c : cases) {
        for (const auto& [leave, how] : leaves) {
            SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\" left by " + how);
            const QString field = QString::fromLatin1(c.field);
            const QString before = stored(1, field);
            const int changes = cds.ChangeCount();
            clicks = 0;
            typeIntoCell(1, field, QString::fromUtf8(c.typed));
            QPointer<QLineEdit> edit = editor();
            ASSERT_NE(edit, nullptr) << "no cell editor";
            // The typed text, and nothing of it in the row while it is typed.
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(stored(1, field), before);
            dialogs.clear();
            switch (leave) {
            case Leave::Enter: tvtest::press(Qt::Key_Return); break;
            case Leave::Tab: tvtest::press(Qt::Key_Tab); break;
            case Leave::Down: tvtest::press(Qt::Key_Down); break;
            case Leave::ClickOnButton: tvtest::clickOn(run); break;
            case Leave::ClickOnAnotherRow:
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, 0).center());
                break;
            }
            QApplication::processEvents();
            EXPECT_EQ(dialogs.texts(), QStringList{c.message});
            ASSERT_TRUE(edit) << "the cell's editor closed";
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.typed));   // to be typed over
            EXPECT_EQ(stored(1, field), before);
            EXPECT_EQ(cds.ChangeCount(), changes);   // the row not posted
            EXPECT_EQ(cds.RecNo(), 2);
            EXPECT_EQ(grid->currentIndex().row(), 1);
            EXPECT_EQ(clicks, 0);

            // Every time: the same text again, and another refused one.
            dialogs.clear();
            tvtest::clickOn(run);
            tvtest::retype(QStringLiteral("9y"));
            tvtest::press(Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(dialogs.texts(),
                      (QStringList{c.message, field == QLatin1String("zjyxq") ? kNotADate : kNotANumber}));
            ASSERT_TRUE(edit) << "the cell's editor closed";
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->text(), QStringLiteral("9y"));
            EXPECT_EQ(stored(1, field), before);
            EXPECT_EQ(clicks, 0);

            // Esc gives the typing up: the cell shows the row's value again.
            dialogs.clear();
            tvtest::press(Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(dialogs.count(), 0);
            EXPECT_EQ(QApplication::focusWidget(), grid);
            EXPECT_EQ(stored(1, field), before);
            EXPECT_EQ(cds.ChangeCount(), changes);
            tvtest::clickOn(run);
            EXPECT_EQ(clicks, 1);
        }
    }
}

TEST_F(GridCells, ATextItsColumnTakesIsWrittenAsTyped)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"ls", "105", "105"},          {"ls", "1030.5 ", "1030.5"},   {"jfdate", "15", "15"},
        {"zjyxq", "2024-06-30", "2024-06-30"},           {"code", "1o5", "1o5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.typed + "\"");
        const QString field = QString::fromLatin1(c.field);
        typeIntoCell(0, field, QString::fromLatin1(c.typed));
        clicks = 0;
        dialogs.clear();
        tvtest::clickOn(run);
        QApplication::processEvents();
        EXPECT_EQ(dialogs.count(), 0);
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(stored(0, field), QString::fromLatin1(c.stored));
    }
    // A number shown formatted is edited as the number: the editor opened and
    // left unchanged writes the same value.
    const int c = grid->columnByField(QStringLiteral("ls"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect(2, c).center());
    grid->setCurrentIndex(grid->model()->index(2, c));
    tvtest::press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("300"));
    dialogs.clear();
    tvtest::press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(stored(2, QStringLiteral("ls")), QStringLiteral("300"));
}

// The model alone writes only what the field takes and leaves a row it did
// not put into edit as it was.
TEST_F(GridCells, TheModelRefusesWithoutDroppingTheRowsOtherValues)
{
    QAbstractItemModel* m = grid->model();
    const int ls = grid->columnByField(QStringLiteral("ls"));
    cds.setRecNo(2);
    cds.Edit();
    cds.FieldByName(QStringLiteral("code")).setAsString(QStringLiteral("B202"));
    EXPECT_FALSE(m->setData(m->index(1, ls), QStringLiteral("1o5"), Qt::EditRole));
    EXPECT_EQ(cds.State(), tv::data::DataSetState::Edit);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("B202"));
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ls")).AsString(), QStringLiteral("200"));
    cds.Cancel();
}
