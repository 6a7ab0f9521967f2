// What an operator did not do does not happen, over every registered form
// that edits (found through the form registry, with the table of how each is
// edited):
// - nothing typed, nothing changed: 编辑 (or the opener's start) and 保存
//   without typing leave every stored row as it was, but for what a save
//   stamps;
// - every action during an edit: with a row in edit and something typed,
//   each button, menu action, page and list row the form offers leaves the
//   row in edit as typed (asking first where it would drop it), never puts
//   the form over another stored row and writes nothing.
// - Enter, in every box and cell of every registered form, presses none of
//   its buttons (but a small dialog's own default, its 确定);
// - with a text typed into a list's cell not left yet, every action keeps
//   the text (in its row or its cell).
// The actions are found by walking the form, so a new button is covered by
// being there.
#include "tests/records/EditCycleTable.h"

#include "classlib/csAllClass.h"
#include "core/SqlText.h"
#include "platform/report/Output.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "tests/support/OperatorInput.h"
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

using namespace edit_cycle;

// --- the stored rows ---------------------------------------------------------------------

// Every row of every table of the account's database and of the shared
// blacklist, by table and key, as column -> text.
using Row = std::map<QString, QString>;
using Table = std::map<QString, Row>;
using Stored = std::map<QString, Table>;

// What a save stamps on its own: the operation log's rows, and a column
// left empty that a save fills.
bool Stamped(const QString& table) { return table == QLatin1String("log1"); }
bool Stamped(const QString& table, const QString& column, const QString& was, const QString& now)
{
    struct Fill {
        const char* table;
        const char* column;
        QString value;
    };
    const Fill fills[] = {
        {"baseinfo", "expand30", ZtName},                       // a record's office: the account
        {"cs", "clientflag", QStringLiteral("6666666666")},     // the basic settings' mark
    };
    for (const Fill& f : fills)
        if (table == QLatin1String(f.table) && column == QLatin1String(f.column) && was.isEmpty() && now == f.value)
            return true;
    return false;
}

// The differences between two readings, one line each.
QStringList Differences(const Stored& before, const Stored& after, bool withLog)
{
    QStringList out;
    for (const auto& [table, rows] : after) {
        if (!withLog && Stamped(table))
            continue;
        const auto was = before.find(table);
        const Table empty;
        const Table& old = was == before.end() ? empty : was->second;
        for (const auto& [key, row] : rows) {
            const auto o = old.find(key);
            if (o == old.end()) {
                out << QStringLiteral("%1 %2: new row").arg(table, key);
                continue;
            }
            for (const auto& [column, value] : row) {
                const auto v = o->second.find(column);
                const QString prev = v == o->second.end() ? QString() : v->second;
                if (prev != value && !Stamped(table, column, prev, value))
                    out << QStringLiteral("%1 %2: %3 '%4' -> '%5'").arg(table, key, column, prev, value);
            }
        }
        for (const auto& [key, row] : old)
            if (!rows.count(key))
                out << QStringLiteral("%1 %2: row gone").arg(table, key);
    }
    return out;
}

// --- the actions a form offers -----------------------------------------------------------

using tvtest::CloseMenus;

struct Action {
    QString what;                                      // for the report
    std::function<bool(EditCycleForm*)> run;           // false: not there in this form
};

// Every button, menu action, page and list row the form offers now, but for
// the save, the cancel and leaving the form.
std::vector<Action> ActionsOf(EditCycleForm* f, const Entry& e)
{
    QStringList skip;
    if (e.save)
        skip << QString::fromLatin1(e.save);
    if (e.cancel)
        skip << QString::fromLatin1(e.cancel);
    std::vector<Action> out;
    for (const tvtest::FormAction& a : tvtest::ActionsOf(f, skip))
        out.push_back({a.what, [run = a.run](EditCycleForm* g) { return run(g); }});
    return out;
}

// --- the fixture -------------------------------------------------------------------------

class EditProperties : public EditCycleForms {
protected:
    void SetUp() override
    {
        EditCycleForms::SetUp();
        if (HasFatalFailure())
            return;
        // A house with tiered water (10/20/30 at 1/2/3/4) and its May bill:
        // 45 units priced by the tiers to 85, the bill carrying the tier reached.
        const qint64 type = server.value(QStringLiteral("select id from baseinfo where flag=13")).toLongLong();
        auto make = builders();
        tiered_ = make.house({.code = "A#103", .typeId = type, .typeName = "住宅", .rent = 1000});
        const qint64 client = make.client({.name = "赵六"});
        make.tenancy({.houseId = tiered_, .clientId = client, .startDate = "2024-01-01"});
        ExecSql(QStringLiteral("update baseinfo set bl2=1,bl3=1,lsjt=1,lsxydy1=10,lsxydy2=20,lsxydy3=30,lsdj1=1,"
                               "lsdj2=2,lsdj3=3,lsdj4=4 where id=%1")
                    .arg(tiered_));
        make.bill({.houseId = tiered_, .month = "202405", .clientName = "赵六", .rent = 1000, .total = 1085,
                   .prevWater = 100, .water = 145});
        ExecSql(QStringLiteral("update cb set lsyl=45,sfprice=3,lsfy=85,otherfy=85 where fw_id=%1").arg(tiered_));
        // An income and an expense of today with their types, and a client event.
        const QString bank = server.value(QStringLiteral("select id from baseinfo where flag=305"));
        const QString acct = SqlText(ZtName);
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(7420,114,'停车费',%1),"
                               "(7421,22,'维修',%1)")
                    .arg(acct));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,expand3,main_tree,expand2,expand12,dxze,zdb,"
                               "expand9,cw_id,expand30,ztname) values(7422,8,'Qsr0000009','A#102','王五',7420,'停车费',"
                               "200,'贰佰元整','system','2024-05-12',%1,%2,%2)")
                    .arg(bank, acct));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,name,main_tree,expand2,expand12,dxze,zdb,expand9,"
                               "cw_id,expand30,ztname) values(7423,23,'Qzc0000009','修水管',7421,'维修',150,'壹佰伍拾元整',"
                               "'system','2024-05-12',%1,%2,%2)")
                    .arg(bank, acct));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,expand9,zdb,expand30,ztname) "
                               "values(7424,10,'检查','A#102','王五','2024-05-12 09:00:00','system',%1,%1)")
                    .arg(acct));
        // What a save puts on every bill and slip: the amount in capitals,
        // what an unpaid bill asks, the bank's name of a paid one.
        for (const char* table : {"cb", "bfy", "bfy_yz"}) {
            ClientDataSet rows;
            OpenSql(QStringLiteral("select id,%1 from %2").arg(qstrcmp(table, "cb") ? "hj" : "zj", table), &rows);
            for (int r = 0; r < rows.RecordCount(); ++r)
                ExecSql(QStringLiteral("update %1 set dxze=%2 where id=%3")
                            .arg(QLatin1String(table),
                                 SqlText(GetAllClass()->FormBasePart->MoneyToChinese(
                                     QString::number(rows.cellText(r, 1).toDouble(), 'f', 2))),
                                 rows.cellText(r, 0)));
        }
        ExecSql(QStringLiteral("update cb set ssje=zj where isover=0"));
        ExecSql(QStringLiteral("update cb set sflx=(select code from baseinfo b where b.id=cb.sflx_type) "
                               "where sflx_type>0"));
        for (const QStringList& r : server.rows(
                 QStringLiteral("select name from fw_data_xzl_my.sqlite_master where type='table' order by name"), true))
            tables_ << r.value(0);
        EXPECT_TRUE(tables_.contains(QStringLiteral("baseinfo")));
        tv::report::setPrintDialogHandler([](QPrinter&, int, int) { return false; });
        watchdog_.start();
    }
    void TearDown() override
    {
        watchdog_.stop();
        tv::report::setPrintDialogHandler({});
        EditCycleForms::TearDown();
    }

    // Every stored row, read through the client's own connection.
    Stored Read()
    {
        Stored out;
        for (const QString& table : tables_) {
            ClientDataSet ds;
            try {
                OpenSql(QStringLiteral("select * from fw_data_xzl_my..%1").arg(table), &ds);
            } catch (const std::exception&) {
                continue; // a table of the server's own (ids)
            }
            int key = ds.FieldIndex(QStringLiteral("id"));
            if (key < 0)
                key = ds.FieldIndex(QStringLiteral("ztname")); // the account's parameters
            Table& rows = out[table];
            for (int r = 0; r < ds.RecordCount(); ++r) {
                Row row;
                QString all;
                for (int c = 0; c < ds.FieldCount(); ++c) {
                    row[ds.Fields(c).FieldName()] = ds.cellText(r, c);
                    all += ds.cellText(r, c) + QLatin1Char('|');
                }
                rows[key >= 0 ? ds.cellText(r, key) : all] = row;
            }
        }
        ClientDataSet shared;
        OpenSql(QStringLiteral("select * from up_data..hmd"), &shared);
        Table& rows = out[QStringLiteral("up_data..hmd")];
        for (int r = 0; r < shared.RecordCount(); ++r) {
            Row row;
            QString all;
            for (int c = 0; c < shared.FieldCount(); ++c) {
                row[shared.Fields(c).FieldName()] = shared.cellText(r, c);
                all += shared.cellText(r, c) + QLatin1Char('|');
            }
            rows[all] = row;
        }
        return out;
    }

    // The dataset a start put into edit, and its row.
    struct EditedRow {
        ClientDataSet* dataSet = nullptr;
        DataSetState state = DataSetState::Browse;
        QString id;
    };
    static std::vector<EditedRow> RowsInEdit(EditCycleForm* f)
    {
        std::vector<EditedRow> out;
        for (ClientDataSet* ds : EditedByControls(f))
            if (ds->Active() && ds->State() != DataSetState::Browse)
                out.push_back({ds, ds->State(),
                               ds->FindField(QStringLiteral("id")) ? ds->FieldByName(QStringLiteral("id")).AsString()
                                                                   : QString()});
        return out;
    }

    // Starts the edit as the table says; false when the form offers none now.
    static bool Start(EditCycleForm* f, const Entry& e, const char* start)
    {
        if (!start) {
            e.begin(f);
            return f->Editing();
        }
        auto* b = f->findChild<QPushButton*>(QString::fromLatin1(start));
        if (!b || !b->isEnabled())
            return false;
        b->click();
        return f->Editing();
    }

    QStringList tables_;
    qint64 tiered_ = 0;
    tvtest::OpenWindowWatchdog watchdog_;
};

// Forms the property does not hold for yet, with what they do instead.
// 编辑 (or the opener's start) and 保存 without typing: nothing stored changes
// but the log. Each row the form lists (the bills of a correction: one of a
// tiered tariff, the others flat) is tried in turn.
TEST_F(EditProperties, NothingTypedNothingChanged)
{
    int tried = 0;
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        if (!e || !e->save || e->saveMakesRows || (!e->edit && !e->begin))
            continue;
        const char* start = e->edit;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        // The dataset whose rows the start edits, learnt from the first row.
        QPointer<ClientDataSet> listed;
        for (int row = 0; row < 4; ++row) {
            if (e->before)
                e->before();
            // An opener's row: the opener's current row before it opens the form.
            if (!start && listed) {
                if (row >= listed->RecordCount())
                    break;
                listed->setRecNo(row + 1);
            }
            const Stored before = Read();
            auto f = open(cls, code);
            if (start && listed) {
                if (row >= listed->RecordCount()) {
                    Close(f);
                    break;
                }
                listed->setRecNo(row + 1);
            }
            dialogs.clear();
            if (!Start(f.get(), *e, start)) {
                Close(f);
                if (!listed)
                    break;
                continue; // this row is not the operator's to change (audited, locked)
            }
            const auto inEdit = RowsInEdit(f.get());
            // A new document is no stored row.
            bool isNew = inEdit.empty();
            for (const EditedRow& r : inEdit)
                isNew = isNew || r.state == DataSetState::Insert;
            if (isNew) {
                Close(f);
                break;
            }
            if (!listed)
                listed = inEdit.front().dataSet;
            QString which = inEdit.front().id;
            if (tv::data::Field* code = listed->FindField(QStringLiteral("fw_code")))
                which += QLatin1Char(' ') + code->AsString();
            else if (tv::data::Field* code = listed->FindField(QStringLiteral("code")))
                which += QLatin1Char(' ') + code->AsString();
            SCOPED_TRACE("row " + which.toStdString());
            auto* save = child<QPushButton>(f.get(), QString::fromLatin1(e->save));
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
            ++tried;
            const QStringList changed = Differences(before, Read(), false);
            EXPECT_TRUE(changed.isEmpty()) << changed.join(QStringLiteral("\n")).toStdString() << "\n(asked: "
                                           << dialogs.texts().join(QStringLiteral(" | ")).toStdString() << ")";
            Close(f);
            if (!listed || listed->RecordCount() <= row + 1)
                break;
        }
    }
    EXPECT_GE(tried, 10);
    EXPECT_FALSE(AnyPending());
}

// With a row in edit and something typed, every other thing the form offers:
// afterwards the row is in edit as typed, the form over the same stored row,
// and nothing was written. Questions are answered 否 (取消), forms opened are
// cancelled.
TEST_F(EditProperties, EveryActionDuringAnEditKeepsTheEdit)
{
    dialogs.declineUnscripted();
    int tried = 0;
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        if (!e || !e->field)
            continue;
        std::vector<const char*> starts;
        if (e->edit)
            starts.push_back(e->edit);
        if (e->add)
            starts.push_back(e->add);
        if (e->begin)
            starts.push_back(nullptr);
        for (const char* start : starts) {
            SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code) + " " + (start ? start : "opener"));
            const QString typed = QString::fromLatin1(e->typed);
            std::unique_ptr<EditCycleForm> f;
            std::vector<EditedRow> rows;
            // A fresh form with the row in edit and the text typed.
            auto prepare = [&] {
                Close(f);
                if (e->before)
                    e->before();
                f = open(cls, code);
                if (!Start(f.get(), *e, start))
                    return false;
                if (e->fill)
                    e->fill(f.get());
                typeInto(f.get(), e->field, typed);
                rows = RowsInEdit(f.get());
                return f->Editing() && fieldText(f.get(), e->field).endsWith(typed);
            };
            if (!prepare()) {
                Close(f);
                continue;
            }
            const std::vector<Action> actions = ActionsOf(f.get(), *e);
            bool fresh = true;
            for (const Action& a : actions) {
                if (!fresh && !prepare())
                    break;
                fresh = false;
                SCOPED_TRACE(a.what.toStdString());
                const Stored before = Read();
                const int boxes = dialogs.count();
                if (!a.run(f.get())) {
                    fresh = true; // not there now: nothing happened
                    continue;
                }
                ++tried;
                QApplication::processEvents();
                CloseMenus();
                QStringList wrong;
                if (!f->isVisible())
                    wrong << QStringLiteral("the form closed");
                if (!f->Editing())
                    wrong << QStringLiteral("the edit ended");
                else if (!fieldText(f.get(), e->field).endsWith(typed))
                    wrong << QStringLiteral("the typed text became '%1'").arg(fieldText(f.get(), e->field));
                const auto now = RowsInEdit(f.get());
                bool same = now.size() == rows.size();
                for (size_t i = 0; same && i < rows.size(); ++i)
                    same = now[i].dataSet == rows[i].dataSet && now[i].state == rows[i].state && now[i].id == rows[i].id;
                if (!same && f->Editing())
                    wrong << QStringLiteral("the form edits another row");
                const QStringList written = Differences(before, Read(), true);
                if (!written.isEmpty())
                    wrong << QStringLiteral("written: ") + written.join(QStringLiteral("; "));
                if (!wrong.isEmpty()) {
                    QStringList asked;
                    for (int i = boxes; i < dialogs.count(); ++i)
                        asked << dialogs.messages().at(i).text;
                    ADD_FAILURE() << wrong.join(QStringLiteral("; ")).toStdString()
                                  << " (asked: " << asked.join(QStringLiteral(" | ")).toStdString() << ")";
                    Close(f);
                    fresh = false;
                    continue;
                }
                fresh = true;
            }
            Close(f);
            EXPECT_FALSE(AnyPending());
        }
    }
    EXPECT_GE(tried, 50);
}

// --- Enter --------------------------------------------------------------------------------

// What the operator types into a cell that its column takes.
QString TakenText(tv::widgets::GridView* grid, int column)
{
    if (!grid->cellRefusal(column, QStringLiteral("12")).isEmpty())
        return QStringLiteral("2024-06-30");
    return QStringLiteral("12");
}

// The boxes of a form the operator can reach now (memos keep their Enter).
QList<QPointer<QWidget>> Boxes(QWidget* form)
{
    QList<QPointer<QWidget>> out;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (tvtest::Reachable(form, w) && tvtest::detail::TakesInput(w) && !tvtest::detail::PartOfAnother(form, w)
            && !qobject_cast<QPlainTextEdit*>(w) && !qobject_cast<QTextEdit*>(w))
            out << w;
    return out;
}

// The editable cells of the current row (the first when none) of the
// form's lists the operator can reach now, as (list, column).
QList<QPair<QPointer<tv::widgets::GridView>, int>> Cells(QWidget* form)
{
    QList<QPair<QPointer<tv::widgets::GridView>, int>> out;
    for (const tvtest::EditingControl& c : tvtest::DataAwareEditors(form)) {
        auto* grid = qobject_cast<tv::widgets::GridView*>(c.control.data());
        if (!grid || !tvtest::Reachable(form, grid) || grid->model()->rowCount() == 0)
            continue;
        const int row = std::max(0, grid->currentRow());
        for (int col = 0; col < grid->ColumnCount(); ++col)
            if (grid->columnVisible(col) && grid->column(col).editor == tv::widgets::ColumnEditor::Text
                && (grid->model()->flags(grid->model()->index(row, col)) & Qt::ItemIsEditable))
                out.append({grid, col});
    }
    return out;
}

// Enter in every box and every cell of every registered form, as it opens
// and during its edit (where the table says how one starts), pressed as the
// operator presses it: it leaves the cell (the text typed taken into the
// row) or the box, or moves on, and presses none of the form's buttons (but
// the one a small dialog made its default itself, its 确定); the form stays
// open.
TEST_F(EditProperties, EnterPressesNoButton)
{
    dialogs.declineUnscripted();
    int tried = 0;
    for (const tvtest::RegisteredForm& r : tvtest::RegisteredForms()) {
        const Entry* e = EntryOf(r.className, r.code);
        const bool starts = e && (e->edit || e->add || e->begin);
        for (const bool inEdit : {false, true}) {
            if (inEdit && !starts)
                break;
            SCOPED_TRACE(r.className.toStdString() + " " + std::to_string(r.code) + (inEdit ? " in its edit" : " opened"));
            if (e && e->before)
                e->before();
            std::unique_ptr<QWidget> f(r.make());
            auto* form = qobject_cast<QDialog*>(f.get());
            if (!form)
                break;
            form->show();
            QApplication::setActiveWindow(form);
            QApplication::processEvents();
            auto* cycle = qobject_cast<EditCycleForm*>(form);
            if (!form->isVisible() || (inEdit && (!cycle || !Start(cycle, *e, e->edit ? e->edit : e->add)))) {
                tvtest::ScriptedDialogs answer;
                answer.yes().yes();
                f->close();
                continue;
            }
            // The button a small dialog made its default itself (its 确定) is
            // the one Enter may press: the walk of the form ends there.
            QStringList pressed;
            bool confirmed = false;
            for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
                auto* push = qobject_cast<QPushButton*>(b);
                if (b->window() != form || qobject_cast<QCheckBox*>(b))
                    continue;
                if (push && push->isDefault())
                    QObject::connect(b, &QAbstractButton::clicked, form, [&confirmed] { confirmed = true; });
                else
                    QObject::connect(b, &QAbstractButton::clicked, form, [&pressed, b] {
                        pressed << tvtest::PathOf(b->window(), b) + QLatin1Char(' ') + tvtest::Caption(b);
                    });
            }
            const auto enter = [&](const QString& where) {
                pressed.clear();
                tvtest::press(Qt::Key_Return);
                QApplication::processEvents();
                ++tried;
                EXPECT_EQ(pressed, QStringList()) << "Enter in " << where.toStdString();
                EXPECT_TRUE(form->isVisible() || confirmed) << "Enter in " << where.toStdString() << " closed the form";
                CloseMenus();
            };
            for (const QPointer<QWidget>& w : Boxes(form)) {
                if (!form->isVisible() || confirmed)
                    break;
                if (!tvtest::Reachable(form, w))
                    continue;
                if (qobject_cast<QLineEdit*>(w.data()))
                    tvtest::clickOn(w);
                else
                    w->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                if (QApplication::focusWidget() != w && !w->isAncestorOf(QApplication::focusWidget()))
                    continue;   // the click opened something over it
                enter(tvtest::PathOf(form, w));
            }
            for (const auto& [grid, column] : Cells(form)) {
                if (!form->isVisible() || confirmed || !grid || !tvtest::Reachable(form, grid)
                    || grid->model()->rowCount() == 0)
                    continue;
                const QString where = tvtest::PathOf(form, grid) + QLatin1Char('.') + grid->column(column).fieldName;
                const int row = std::max(0, grid->currentRow());
                const QModelIndex index = grid->model()->index(row, column);
                if (!(grid->model()->flags(index) & Qt::ItemIsEditable))
                    continue;
                static_cast<QAbstractItemView*>(grid)->scrollTo(index);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
                const QString text = TakenText(grid, column);
                tvtest::typeKeys(text);
                if (!tv::widgets::GridView::openCell(form))
                    continue;   // the click started something else (a picker)
                enter(where);
                QApplication::processEvents();
                EXPECT_EQ(tv::widgets::GridView::openCell(form), nullptr) << "Enter kept the cell " << where.toStdString() << " open";
                const QString taken = grid->displayText(row, column);
                ClientDataSet* ds = grid->dataSet();
                const int field = ds ? ds->FieldIndex(grid->column(column).fieldName) : -1;
                const QString held = field >= 0 && row < ds->RecordCount() ? ds->cellText(row, field) : taken;
                EXPECT_TRUE(held.startsWith(text) || held.toDouble() == text.toDouble())
                    << where.toStdString() << " holds '" << held.toStdString() << "' after '" << text.toStdString() << "'";
            }
            tvtest::ScriptedDialogs answer;
            answer.yes().yes();
            f->close();
            f.reset();
            // A form outside the edit cycle may leave the data module's rows as it had them.
            for (ClientDataSet* ds : DM->DataSets())
                if (HasPendingChanges(*ds))
                    DropPendingChanges(*ds);
        }
    }
    EXPECT_GE(tried, 100);
}

// With a text typed into a cell of a list and the cell not left yet, every
// other thing the form offers (a label that reloads the list, a button, a
// menu action, a page, another row): the text is kept, taken into its row
// (asked about where the action would drop it, 否) or still in its cell,
// the form stays open and nothing is written. The cells are each list's
// first the operator can type into, found from the form.
TEST_F(EditProperties, EveryActionWithACellOpenKeepsTheTyping)
{
    dialogs.declineUnscripted();
    int tried = 0;
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        if (!e || !(e->edit || e->add || e->begin))
            continue;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        const char* start = e->edit ? e->edit : e->add;
        std::unique_ptr<EditCycleForm> f;
        QString where, typed, key;
        // A fresh form, its edit started, the text typed into the cell.
        auto prepare = [&](int cell) {
            Close(f);
            if (e->before)
                e->before();
            f = open(cls, code);
            if (!Start(f.get(), *e, start))
                return false;
            if (e->fill)
                e->fill(f.get());
            const auto cells = Cells(f.get());
            if (cell >= int(cells.size()))
                return false;
            auto [grid, column] = cells[cell];
            ClientDataSet* ds = grid->dataSet();
            const int row = std::max(0, grid->currentRow());
            if (!ds || rowKey(*ds) < 0 || row >= ds->RecordCount())
                return false;
            where = tvtest::PathOf(f.get(), grid) + QLatin1Char('.') + grid->column(column).fieldName;
            key = ds->cellText(row, rowKey(*ds));
            typed = TakenText(grid, column);
            const QModelIndex index = grid->model()->index(row, column);
            static_cast<QAbstractItemView*>(grid.data())->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
            tvtest::typeKeys(typed);
            return tv::widgets::GridView::openCell(f.get()) != nullptr;
        };
        // Where the text typed is now: its cell still open, else its row.
        auto kept = [&]() -> QString {
            const int dot = where.lastIndexOf(QLatin1Char('.'));
            auto* grid = tvtest::ByPath<tv::widgets::GridView>(f.get(), where.left(dot));
            ClientDataSet* ds = grid ? grid->dataSet() : nullptr;
            const int field = ds && ds->Active() ? ds->FieldIndex(where.mid(dot + 1)) : -1;
            for (int r = 0; field >= 0 && r < ds->RecordCount(); ++r) {
                if (ds->cellText(r, rowKey(*ds)) != key)
                    continue;
                if (tv::widgets::GridCellEditor* cell = tv::widgets::GridView::openCell(f.get());
                    cell && cell->view() == grid && cell->index().row() == r
                    && grid->column(cell->index().column()).fieldName == where.mid(dot + 1))
                    return cell->text();
                return ds->cellText(r, field);
            }
            return QString();
        };
        // Each list's first cell.
        std::set<QString> grids;
        for (int cell = 0; prepare(cell); ++cell) {
            const int dot = where.lastIndexOf(QLatin1Char('.'));
            if (!grids.insert(where.left(dot)).second)
                continue;
            SCOPED_TRACE(where.toStdString());
            const std::vector<Action> actions = ActionsOf(f.get(), *e);
            for (size_t i = 0; i < actions.size(); ++i) {
                if (i > 0 && !prepare(cell))
                    break;
                const Action& a = actions[i];
                SCOPED_TRACE(a.what.toStdString());
                const Stored before = Read();
                const int boxes = dialogs.count();
                if (!a.run(f.get()))
                    continue;
                ++tried;
                QApplication::processEvents();
                CloseMenus();
                QStringList wrong;
                if (!f->isVisible())
                    wrong << QStringLiteral("the form closed");
                const QString now = kept();
                if (!(now.startsWith(typed) || (!now.isEmpty() && now.toDouble() == typed.toDouble())))
                    wrong << QStringLiteral("the text typed became '%1'").arg(now);
                const QStringList written = Differences(before, Read(), true);
                if (!written.isEmpty())
                    wrong << QStringLiteral("written: ") + written.join(QStringLiteral("; "));
                if (!wrong.isEmpty()) {
                    QStringList asked;
                    for (int b = boxes; b < dialogs.count(); ++b)
                        asked << dialogs.messages().at(b).text;
                    ADD_FAILURE() << wrong.join(QStringLiteral("; ")).toStdString()
                                  << " (asked: " << asked.join(QStringLiteral(" | ")).toStdString() << ")";
                }
            }
        }
        Close(f);
        EXPECT_FALSE(AnyPending());
    }
    EXPECT_GE(tried, 10);
}

} // namespace
