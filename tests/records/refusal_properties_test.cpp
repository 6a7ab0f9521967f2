// A refused value stays refused, every time, over every registered form that
// edits: each number and date edit the form offers during its edit (found from
// the form's own controls) is typed into as the operator does, with real keys
// and clicks, and Qt's own message box is closed by a click on its button.
// A text refused once and then another refused text left by Enter, by a click
// on the form's default button or on 保存: each is refused with its message,
// the form stays in its edit and nothing is stored; the edit keeps the text
// typed (never the value from before). Then a valid amount saves exactly it.
// The same holds for each cell of a list the operator types a number or a
// date into (its grid's editable columns over number and date fields): the
// cell's editor keeps the text, the row holds what it held, and a run or 保存
// or a label that reloads the list clicked meanwhile stores nothing.
#include "tests/records/EditCycleTable.h"
#include "tests/support/OperatorInput.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

using namespace edit_cycle;

const QString kNotANumber = QStringLiteral("输入不正确，请输入数值型！");
const QString kNotADate = QStringLiteral("输入不正确，请输入正确的日期！");

class RefusalProperties : public EditCycleForms {
protected:
    // What the form's save could have written: its table and the log, read
    // through the client's own connection.
    static QString Stored(const Entry& e)
    {
        QString out = QString::number(LogRows());
        if (!e.table)
            return out;
        ClientDataSet ds;
        OpenSql(QStringLiteral("select * from %1 order by id").arg(QLatin1String(e.table)), &ds);
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                out += QLatin1Char('|') + ds.Fields(i).AsString();
        return out;
    }

    // The number and date edits the operator can type into now, found among
    // the form's data-aware editing controls.
    static QList<tv::widgets::DBEdit*> TypedEdits(EditCycleForm* f)
    {
        QList<tv::widgets::DBEdit*> out;
        for (const tvtest::EditingControl& c : tvtest::DataAwareEditors(f)) {
            auto* e = qobject_cast<tv::widgets::DBEdit*>(c.control.data());
            if (e && tvtest::Reachable(f, e) && !e->isReadOnly() && (e->isAmount() || e->isDate()))
                out.append(e);
        }
        return out;
    }

    // The cells the operator can type a number or a date into now: each
    // editable column of a shown grid whose dataset field is a number or a
    // date, as "grid path" and field.
    struct Cell {
        QString grid;
        QString field;
        bool date = false;
    };
    static QList<Cell> TypedCells(EditCycleForm* f)
    {
        QList<Cell> out;
        for (const tvtest::EditingControl& c : tvtest::DataAwareEditors(f)) {
            auto* grid = qobject_cast<tv::widgets::GridView*>(c.control.data());
            ClientDataSet* ds = grid ? grid->dataSet() : nullptr;
            if (!grid || !tvtest::Reachable(f, grid) || !ds || !ds->Active() || grid->model()->rowCount() == 0)
                continue;
            for (int col = 0; col < grid->ColumnCount(); ++col) {
                const tv::widgets::GridColumn& column = grid->column(col);
                const int field = ds->FieldIndex(column.fieldName);
                if (column.readOnly || column.lookup || column.editor != tv::widgets::ColumnEditor::Text
                    || !grid->columnVisible(col) || field < 0
                    || !(grid->model()->flags(grid->model()->index(0, col)) & Qt::ItemIsEditable))
                    continue;
                const auto kind = ds->Columns()[size_t(field)].kind;
                if (kind == tv::remote::ColumnKind::Integer || kind == tv::remote::ColumnKind::Real
                    || kind == tv::remote::ColumnKind::DateTime)
                    out.append({c.path, column.fieldName, kind == tv::remote::ColumnKind::DateTime});
            }
        }
        return out;
    }

    // What a run or a save of a list could have written: the log, the bills
    // and the houses, besides the form's table.
    static QString StoredByAList(const Entry& e)
    {
        return Stored(e) + TableRows(QStringLiteral("cb")).join(QLatin1Char('\n'))
               + TableRows(QStringLiteral("baseinfo")).join(QLatin1Char('\n'));
    }

    // A click on the cell of the grid's current row (the first when none),
    // then the keys: the first opens the cell's editor.
    static void ClickCellAndType(tv::widgets::GridView* grid, const QString& field, const QString& text)
    {
        const QModelIndex index = grid->model()->index(std::max(0, grid->currentRow()), grid->columnByField(field));
        static_cast<QAbstractItemView*>(grid)->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        tvtest::typeKeys(text);
    }

    static QPushButton* DefaultButton(EditCycleForm* f)
    {
        for (auto* b : f->findChildren<QPushButton*>())
            if (b->isDefault() && b->window() == f && b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    }
};

TEST_F(RefusalProperties, ARefusedValueStaysRefusedEveryTime)
{
    const auto forms = EditingForms();
    dialogs.onScreen();
    int tried = 0;
    for (const auto& [cls, code] : forms) {
        const Entry* e = EntryOf(cls, code);
        if (!e || !e->save)
            continue;
        const char* start = e->refuseOnEdit ? e->edit : (e->add ? e->add : e->edit);
        if (!start && !e->begin)
            continue;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        const auto prepare = [&]() -> std::unique_ptr<EditCycleForm> {
            if (e->before)
                e->before();
            auto f = open(cls, code);
            const bool started = start ? (click(f.get(), start), f->Editing()) : (e->begin(f.get()), f->Editing());
            if (!started)
                return nullptr;
            if (e->fill)
                e->fill(f.get());
            if (e->table && e->field && e->amount && qstrcmp(e->field, e->amount) != 0)
                typeInto(f.get(), e->field, QString::fromLatin1(e->accepted));
            return f;
        };
        auto f = prepare();
        if (!f)
            continue;
        QStringList names;
        for (auto* edit : TypedEdits(f.get()))
            names << tvtest::PathOf(f.get(), edit);
        for (const QString& name : names) {
            for (const char* how : {"enter", "default button", "save"}) {
                SCOPED_TRACE(name.toStdString() + " " + how);
                if (!f)
                    f = prepare();
                ASSERT_TRUE(f);
                auto* edit = tvtest::ByPath<tv::widgets::DBEdit>(f.get(), name);
                if (!edit || !edit->isVisible() || !edit->isEnabled())
                    continue;
                QPushButton* button = qstrcmp(how, "save") == 0 ? child<QPushButton>(f.get(), QString::fromLatin1(e->save))
                                      : qstrcmp(how, "default button") == 0 ? DefaultButton(f.get())
                                                                            : nullptr;
                if (qstrcmp(how, "enter") != 0 && (!button || !button->isVisible() || !button->isEnabled()))
                    continue;
                // The default button is the one a small dialog made its default
                // itself, and Enter saves with it (no other button of a form is
                // a default one: the edit properties walk Enter).
                QPushButton* saveButton = child<QPushButton>(f.get(), QString::fromLatin1(e->save));
                if (qstrcmp(how, "default button") == 0 && button != saveButton)
                    continue;
                // Enter acts where it saves (a default button) or moves on; a
                // form where it does neither leaves the text where it is.
                const bool enterActs = DefaultButton(f.get()) != nullptr;
                SCOPED_TRACE(button ? "clicking " + tvtest::PathOf(f.get(), button).toStdString() + " ("
                                          + tvtest::Caption(button).toStdString() + ")"
                                    : std::string("pressing Enter"));
                const bool date = edit->isDate();
                const QString refused = date ? QStringLiteral("2024-02-30") : QStringLiteral("12x");
                const QString refused2 = date ? QStringLiteral("2024-13-01") : QStringLiteral("1y0");
                const QString message = date ? kNotADate : kNotANumber;
                const QString stored = Stored(*e);
                ++tried;

                // The first refusal, left by Tab.
                tvtest::clickOn(edit);
                tvtest::retype(refused);
                dialogs.clear();
                tvtest::press(Qt::Key_Tab);
                QApplication::processEvents();
                EXPECT_EQ(dialogs.texts(), QStringList{message});
                EXPECT_EQ(QApplication::focusWidget(), edit)
                    << (QApplication::focusWidget() ? tvtest::PathOf(f.get(), QApplication::focusWidget()).toStdString() + " in "
                        + QApplication::focusWidget()->window()->metaObject()->className() : std::string("none"));
                EXPECT_EQ(edit->text(), refused);

                // The second, by Enter, the default button or 保存.
                tvtest::retype(refused2);
                dialogs.clear();
                if (button)
                    tvtest::clickOn(button);
                else
                    tvtest::press(Qt::Key_Return);
                QApplication::processEvents();
                if (button || enterActs || !dialogs.texts().isEmpty())
                    EXPECT_EQ(dialogs.texts(), QStringList{message});
                EXPECT_TRUE(f->isVisible());
                EXPECT_TRUE(f->Editing());
                EXPECT_EQ(QApplication::focusWidget(), edit);
                EXPECT_EQ(edit->text(), refused2);
                EXPECT_EQ(Stored(*e), stored);
                if (!f->isVisible() || !f->Editing() || HasFailure()) {
                    dialogs.onScreen(false);
                    Close(f);
                    dialogs.onScreen();
                    continue;
                }

                // A valid amount saves exactly it.
                if (how == std::string("save") && e->table && e->amount && edit->objectName() == QLatin1String(e->amount)) {
                    const QString valid = QStringLiteral("88");
                    const QString holding = QStringLiteral("select count(*) from %1 where %2=%3")
                                                .arg(QLatin1String(e->table), edit->DataField(), valid);
                    const int before = Count(holding);
                    tvtest::clickOn(edit);
                    tvtest::retype(valid);
                    dialogs.clear();
                    tvtest::clickOn(button);
                    EXPECT_FALSE(f->Editing()) << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
                    EXPECT_EQ(Count(holding), before + 1) << edit->DataField().toStdString();
                }
                dialogs.onScreen(false);
                Close(f);
                dialogs.onScreen();
            }
        }
        if (!f)
            f = prepare();
        ASSERT_TRUE(f);
        // Besides Enter, the default button and 保存: each label that reloads
        // the list (it shows a hand), clicked while the cell is open.
        QStringList hows{QStringLiteral("enter"), QStringLiteral("default button"), QStringLiteral("save")};
        for (QLabel* l : f->findChildren<QLabel*>())
            if (tvtest::Reachable(f.get(), l) && l->cursor().shape() == Qt::PointingHandCursor)
                hows << tvtest::PathOf(f.get(), l);
        for (const Cell& cell : TypedCells(f.get())) {
            for (const QString& howText : hows) {
                const QByteArray howBytes = howText.toUtf8();
                const char* how = howBytes.constData();
                const bool byLabel = hows.indexOf(howText) >= 3;
                const std::string where = (cell.grid + QLatin1Char('.') + cell.field).toStdString();
                SCOPED_TRACE(where + " " + how);
                if (!f)
                    f = prepare();
                ASSERT_TRUE(f);
                auto* grid = tvtest::ByPath<tv::widgets::GridView>(f.get(), cell.grid);
                if (!tvtest::Reachable(f.get(), grid) || !grid->dataSet() || grid->model()->rowCount() == 0)
                    continue;
                QPushButton* saveButton = child<QPushButton>(f.get(), QString::fromLatin1(e->save));
                QPushButton* button = qstrcmp(how, "save") == 0             ? saveButton
                                      : qstrcmp(how, "default button") == 0 ? DefaultButton(f.get())
                                                                            : nullptr;
                QLabel* label = byLabel ? tvtest::ByPath<QLabel>(f.get(), howText) : nullptr;
                if (byLabel && !tvtest::Reachable(f.get(), label))
                    continue;
                if (qstrcmp(how, "enter") != 0 && !byLabel && (!button || !button->isVisible() || !button->isEnabled()))
                    continue;
                if (qstrcmp(how, "default button") == 0 && button != saveButton)
                    continue;
                SCOPED_TRACE(button  ? "clicking " + tvtest::PathOf(f.get(), button).toStdString() + " ("
                                           + tvtest::Caption(button).toStdString() + ")"
                             : label ? "clicking the label " + label->text().toStdString()
                                     : std::string("pressing Enter"));
                const QString refused = cell.date ? QStringLiteral("2024-02-30") : QStringLiteral("1o5");
                const QString refused2 = cell.date ? QStringLiteral("2024-13-01") : QStringLiteral("1,030");
                const QString message = cell.date ? kNotADate : kNotANumber;
                const QString stored = StoredByAList(*e);
                ClientDataSet* ds = grid->dataSet();
                const int row = std::max(0, grid->currentRow());
                const int field = ds->FieldIndex(cell.field);
                const QString before = ds->cellText(row, field);
                ++tried;

                // The first refusal, left by Tab.
                ClickCellAndType(grid, cell.field, refused);
                QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_TRUE(editor && grid->isAncestorOf(editor)) << "no cell editor";
                dialogs.clear();
                tvtest::press(Qt::Key_Tab);
                QApplication::processEvents();
                EXPECT_EQ(dialogs.texts(), QStringList{message});
                EXPECT_TRUE(editor) << "the cell's editor closed";
                if (editor) {
                    EXPECT_EQ(QApplication::focusWidget(), editor);
                    EXPECT_EQ(editor->text(), refused);
                }
                EXPECT_EQ(ds->cellText(row, field), before);

                // The second, by Enter, the default button, the run / 保存 or a label.
                tvtest::retype(refused2);
                dialogs.clear();
                if (button)
                    tvtest::clickOn(button);
                else if (label)
                    tvtest::clickOn(label);
                else
                    tvtest::press(Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_EQ(dialogs.texts(), QStringList{message});
                EXPECT_TRUE(f->isVisible());
                EXPECT_TRUE(f->Editing());
                EXPECT_TRUE(editor) << "the cell's editor closed";
                if (editor) {
                    EXPECT_EQ(QApplication::focusWidget(), editor);
                    EXPECT_EQ(editor->text(), refused2);
                }
                EXPECT_EQ(ds->cellText(row, field), before);
                EXPECT_EQ(StoredByAList(*e), stored);
                if (!f->isVisible() || !editor || HasFailure()) {
                    dialogs.onScreen(false);
                    Close(f);
                    dialogs.onScreen();
                    continue;
                }

                // A value the column takes is taken exactly.
                const QString valid = cell.date ? QStringLiteral("2024-06-30") : QStringLiteral("88");
                tvtest::retype(valid);
                dialogs.clear();
                tvtest::press(Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
                const QString taken = ds->cellText(row, field);
                EXPECT_EQ(cell.date ? taken.left(10) : taken, valid);
                dialogs.onScreen(false);
                Close(f);
                dialogs.onScreen();
            }
        }
        dialogs.onScreen(false);
        Close(f);
        dialogs.onScreen();
    }
    EXPECT_GE(tried, 10);
    EXPECT_FALSE(AnyPending());
}

} // namespace
