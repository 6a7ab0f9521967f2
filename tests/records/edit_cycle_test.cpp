// Every registered form that edits goes through the one edit cycle: closing
// mid-edit, a save the server refuses, 取消 and the next save. The forms are
// found through the form registry the program fills, so a new editing form
// joins the table by being registered (and fails until it has a row here).
#include "tests/records/EditCycleTable.h"

#include "tenancy/checkin/uRz.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/checkout/uTf_sub.h"
#include "tenancy/houses/uFwsx.h"
#include "tenancy/readings/uOperation2.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tests/support/OperatorInput.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <QScopeGuard>
#include <algorithm>

namespace {

using namespace edit_cycle;

// Every registered form with a control that edits data (found from its
// data-aware controls) goes through the edit cycle and has its row in the
// table, so that every property here and in the edit properties walks it.
TEST_F(EditCycleForms, EveryFormWithAnEditingControlIsWalked)
{
    int editing = 0;
    for (const tvtest::RegisteredForm& r : tvtest::RegisteredForms()) {
        std::unique_ptr<QWidget> w(r.make());
        const auto editors = tvtest::DataAwareEditors(w.get());
        if (editors.empty())
            continue;
        ++editing;
        QStringList names;
        for (const tvtest::EditingControl& c : editors)
            names << c.path;
        const std::string what = r.className.toStdString() + " opened with " + std::to_string(r.code) + " ("
            + names.join(QStringLiteral(", ")).toStdString() + ")";
        const Entry* e = EntryOf(r.className, r.code);
        EXPECT_NE(e, nullptr) << what << " edits data but has no row in the edit-cycle table";
        // A row without a control to type into names a form not walked yet (and why).
        if (e && e->field)
            EXPECT_NE(qobject_cast<EditCycleForm*>(w.get()), nullptr) << what << " edits data outside the edit cycle";
    }
    EXPECT_GE(editing, 3);
}

// (a) 新增, something typed, the window box and 是: nothing stays pending and
// nothing reached the server; 否 keeps the form and the typed row; nothing
// typed closes without a question.
TEST_F(EditCycleForms, ClosingMidEditAsksAndLeavesNothingPending)
{
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        if (!e || (!e->add && !e->edit && !e->begin))
            continue;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        const int log = LogRows();
        const int before = Rows("baseinfo") + Rows("cb");
        if (e->before)
            e->before();
        // How an edit starts: 新增, 编辑, or the opener.
        auto startEdit = [&](EditCycleForm* f, const char* start) {
            if (!start) {
                e->begin(f);
                return true;
            }
            if (!child<QPushButton>(f, QString::fromLatin1(start))->isEnabled())
                return false;
            click(f, start);
            return f->Editing(); // 编辑 on an empty list starts nothing
        };
        std::vector<const char*> starts;
        if (e->add)
            starts.push_back(e->add);
        if (e->edit)
            starts.push_back(e->edit);
        if (e->begin)
            starts.push_back(nullptr);
        for (const char* start : starts) {
            SCOPED_TRACE(start ? start : "opener");
            auto f = open(cls, code);
            if (!startEdit(f.get(), start))
                continue;

            // Nothing typed: closes silently.
            const int asked = int(dialogs.texts().count(kDiscard));
            f->close();
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(int(dialogs.texts().count(kDiscard)), asked);
            EXPECT_FALSE(AnyPending());

            f.reset(); // gone before the next opens: it gives the function code back
            if (e->before)
                e->before();
            f = open(cls, code);
            ASSERT_TRUE(startEdit(f.get(), start) || !start);
            typeInto(f.get(), e->field, QString::fromLatin1(e->typed));
            dialogs.no();
            f->close();
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->Editing());
            EXPECT_EQ(int(dialogs.texts().count(kDiscard)), asked + 1);
            EXPECT_EQ(fieldText(f.get(), e->field), QString::fromLatin1(e->typed));
            dialogs.yes();
            f->close();
            EXPECT_FALSE(f->isVisible());
            EXPECT_FALSE(AnyPending());
            f.reset();
            EXPECT_FALSE(AnyPending());
        }
        EXPECT_EQ(LogRows(), log);
        EXPECT_EQ(Rows("baseinfo") + Rows("cb"), before);
    }
}

// (b) The server refuses the save (a trigger of the test): the row stays in
// edit with the typed value and the reason is shown; 取消 (or closing with 是
// where the form has no 取消) leaves the list as the server has it; the next
// save sends exactly its own row and log row.
TEST_F(EditCycleForms, ARefusedSaveStaysAsTypedAndLeaksIntoNoLaterSave)
{
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        const char* start = e && e->refuseOnEdit ? e->edit : (e ? e->add : nullptr);
        if (!e || !start || !e->table)
            continue;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        const QString column = QString::fromLatin1(e->column);
        const QString refused = QString::fromLatin1(e->refused);
        // The stored value as text, whatever the column's kind.
        const QString holds = QStringLiteral("cast(%1 as text) like '%%2%'").arg(column, refused);
        for (const char* when : {"insert", "update"})
            server.sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_%1 before %1 on %2 when cast(new.%3 as text) "
                                      "like '%%4%' begin select raise(abort, '服务器拒绝保存'); end")
                           .arg(QLatin1String(when), QLatin1String(e->table), column, refused),
                       true);
        auto drop = qScopeGuard([this] {
            server.sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_insert"), true);
            server.sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_update"), true);
        });
        const QString accepted = QString::fromLatin1(e->accepted);
        const QString holdsAccepted =
            QStringLiteral("select count(*) from fw_data_xzl_my.%1 where cast(%2 as text) like '%%3%'")
                .arg(QLatin1String(e->table), column, accepted);
        const int acceptedBefore = server.value(holdsAccepted, true).toInt();
        const int rows = Rows(e->table);
        const int log = LogRows();
        if (e->before)
            e->before();
        auto f = open(cls, code);
        auto typed = [&](const QString& text) { return fieldText(f.get(), e->field).endsWith(text); };
        auto startRow = [&](const QString& text) {
            click(f.get(), start);
            ASSERT_TRUE(f->Editing());
            if (e->fill)
                e->fill(f.get());
            typeInto(f.get(), e->field, text);
        };
        // No dataset the form edits holds the refused value.
        auto noneRefused = [&] {
            for (ClientDataSet* ds : EditedByControls(f.get())) {
                const int c = ds->Active() ? ds->FieldIndex(column) : -1;
                for (int r = 0; c >= 0 && r < ds->RecordCount(); ++r)
                    EXPECT_FALSE(ds->cellText(r, c).contains(refused)) << ds->objectName().toStdString();
            }
        };

        const QString refused1 = refused + QStringLiteral("1");
        startRow(refused1);
        const int shown = int(dialogs.messages().size());
        click(f.get(), e->save);
        ASSERT_GT(int(dialogs.messages().size()), shown);
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("服务器拒绝保存")))
            << dialogs.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(f->Editing());
        EXPECT_TRUE(typed(refused1));
        bool inEdit = false;
        for (ClientDataSet* ds : EditedByControls(f.get()))
            inEdit = inEdit || ds->State() == (e->refuseOnEdit ? DataSetState::Edit : DataSetState::Insert);
        EXPECT_TRUE(inEdit);

        // 保存 again is refused again and still loses nothing.
        click(f.get(), e->save);
        EXPECT_TRUE(f->Editing());
        EXPECT_TRUE(typed(refused1));

        if (e->cancel) {
            click(f.get(), e->cancel);
            EXPECT_FALSE(f->Editing());
        } else {
            dialogs.yes();
            f->close();
            EXPECT_FALSE(f->isVisible());
        }
        EXPECT_FALSE(AnyPending());
        noneRefused();
        if (!e->cancel) {
            f.reset();
            f = open(cls, code);
        }

        // Another save goes alone, with its own log row.
        startRow(accepted);
        click(f.get(), e->save);
        EXPECT_FALSE(f->Editing()) << dialogs.last().text.toStdString();
        EXPECT_EQ(Rows(e->table), rows + (e->refuseOnEdit ? 0 : 1));
        EXPECT_EQ(LogRows(), log + e->logs);
        EXPECT_EQ(server.value(QStringLiteral("select count(*) from fw_data_xzl_my.%1 where %2")
                                   .arg(QLatin1String(e->table), holds),
                               true),
                  QStringLiteral("0"));
        EXPECT_EQ(server.value(holdsAccepted, true).toInt(), acceptedBefore + 1);

        // 编辑 of a new row refused: in edit as typed, 取消 shows the saved value.
        if (!e->refuseOnEdit && e->edit) {
            bool found = false;
            for (ClientDataSet* ds : EditedByControls(f.get()))
                found = found || (ds->Active() && ds->FindField(column)
                                  && ds->Locate(column, tv::data::Value(QString::fromUtf8(e->prefix) + accepted)));
            ASSERT_TRUE(found);
            click(f.get(), e->edit);
            const QString refused2 = refused + QStringLiteral("2");
            typeInto(f.get(), e->field, refused2);
            click(f.get(), e->save);
            EXPECT_TRUE(f->Editing());
            EXPECT_TRUE(typed(refused2));
            click(f.get(), e->cancel);
            EXPECT_FALSE(AnyPending());
            noneRefused();
            EXPECT_EQ(LogRows(), log + e->logs);
        }
        f.reset();
        EXPECT_FALSE(AnyPending());
    }
}

// A second try stores what the first would have: each form's save runs from
// the same rows twice, once saved at the first try and once refused by the
// server first (a trigger of the test) and saved again; after each form the
// stored rows of both runs are equal. A save that computes into its row from
// what it computed at the refused try (a date stepped on again, an amount
// added twice) stores something else.
TEST_F(EditCycleForms, ASecondTryStoresWhatTheFirstWouldHave)
{
    const QStringList written = {QStringLiteral("baseinfo"), QStringLiteral("cb"),     QStringLiteral("client_into"),
                                 QStringLiteral("tf"),       QStringLiteral("bfy"),    QStringLiteral("bfy_yz"),
                                 QStringLiteral("log1"),     QStringLiteral("sqlite_sequence")};
    // The rows as the fixture left them, to start the second run from.
    for (const QString& t : written)
        server.sql(QStringLiteral("create table fw_data_xzl_my.kept_%1 as select * from fw_data_xzl_my.%1").arg(t), true);
    const auto putBack = [&] {
        for (const QString& t : written) {
            server.sql(QStringLiteral("delete from fw_data_xzl_my.%1").arg(t), true);
            server.sql(QStringLiteral("insert into fw_data_xzl_my.%1 select * from fw_data_xzl_my.kept_%1").arg(t), true);
        }
    };
    auto drop = qScopeGuard([&] {
        for (const QString& t : written)
            server.sql(QStringLiteral("drop table fw_data_xzl_my.kept_%1").arg(t), true);
    });
    const auto stored = [&] {
        QStringList out;
        for (const QString& t : written) {
            if (t != QLatin1String("sqlite_sequence"))
                out += TableRows(t);
        }
        std::sort(out.begin(), out.end());
        return out;
    };

    std::vector<std::pair<std::string, QStringList>> runs[2];
    for (const bool refuseFirst : {false, true}) {
        if (refuseFirst)
            putBack();
        for (const SavingForm& s : SavingForms()) {
            const Entry* e = s.entry;
            const QString& cls = s.cls;
            const int code = s.code;
            const char* start = s.start;
            const std::string name = s.name();
            SCOPED_TRACE(name + (refuseFirst ? " refused first" : " first try"));
            if (e->before)
                e->before();
            auto f = open(cls, code);
            click(f.get(), start);
            ASSERT_TRUE(f->Editing());
            if (e->fill)
                e->fill(f.get());
            typeInto(f.get(), e->field, QString::fromLatin1(e->accepted));
            if (refuseFirst) {
                for (const char* when : {"insert", "update"})
                    server.sql(QStringLiteral("create trigger fw_data_xzl_my.refuse_%1 before %1 on %2 "
                                              "begin select raise(abort, '服务器拒绝保存'); end")
                                   .arg(QLatin1String(when), QLatin1String(e->table)),
                               true);
                click(f.get(), e->save);
                server.sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_insert"), true);
                server.sql(QStringLiteral("drop trigger fw_data_xzl_my.refuse_update"), true);
                EXPECT_TRUE(f->Editing());
                EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("服务器拒绝保存")));
            }
            click(f.get(), e->save);
            EXPECT_FALSE(f->Editing()) << dialogs.last().text.toStdString();
            f.reset();
            runs[refuseFirst].emplace_back(name, stored());
        }
    }
    EXPECT_GE(runs[0].size(), 10u);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i) {
        SCOPED_TRACE(runs[0][i].first);
        const QStringList& first = runs[0][i].second;
        const QStringList& again = runs[1][i].second;
        ASSERT_EQ(again.size(), first.size());
        for (int r = 0; r < first.size(); ++r)
            EXPECT_EQ(again[r].toStdString(), first[r].toStdString());
    }
}

// An amount left with a text that is no number: its exit rule refuses the
// text, and 保存 stops there instead of saving the value from before, whether
// 保存 is pressed from the keyboard (the rule runs as 保存 takes the edit
// over) or clicked with the mouse (the rule runs as the click takes the focus,
// before 保存 runs). Either way the operator is told once and the focus goes
// back to the amount.
TEST_F(EditCycleForms, AnAmountItsRuleRefusesStopsTheSave)
{
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        const char* start = e && e->refuseOnEdit ? e->edit : (e ? e->add : nullptr);
        if (!e || !e->amount || (!start && !e->begin))
            continue;
        for (const bool mouse : {false, true}) {
            SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code) + (mouse ? " mouse" : " keyboard"));
            const int log = LogRows();
            const int before = Rows(e->table ? e->table : "cb");
            if (e->before)
                e->before();
            auto f = open(cls, code);
            if (start)
                click(f.get(), start);
            else
                e->begin(f.get()); // in edit from the showing
            ASSERT_TRUE(f->Editing());
            // A row complete but for the amount.
            if (e->fill)
                e->fill(f.get());
            if (e->table && qstrcmp(e->field, e->amount) != 0)
                typeInto(f.get(), e->field, QString::fromLatin1(e->accepted));
            typeInto(f.get(), e->amount, QStringLiteral("12x"));
            dialogs.clear();
            auto* save = child<QPushButton>(f.get(), QString::fromLatin1(e->save));
            ASSERT_NE(save, nullptr);
            if (mouse)
                QTest::mouseClick(save, Qt::LeftButton);
            else
                save->click();
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->Editing());
            EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(f.get(), QString::fromLatin1(e->amount)));
            EXPECT_EQ(LogRows(), log);
            EXPECT_EQ(Rows(e->table ? e->table : "cb"), before);
            bool pending = false;
            for (ClientDataSet* ds : EditedByControls(f.get()))
                pending = pending || ds->State() != DataSetState::Browse || ds->ChangeCount() == 0;
            EXPECT_TRUE(pending);
            dialogs.yes();
            f.reset();
        }
    }
}

// A date typed that makes no date (2024-02-30) is refused as the date edits
// refuse it: the operator is told, the focus goes back to it and 保存 stores
// nothing (no "修改" of a row whose date merely went back).
TEST_F(EditCycleForms, AnImpossibleDateStopsTheSave)
{
    const struct {
        const char* form;
        const char* start;
        const char* date;
        const char* table;
        std::function<void(QDialog*)> fill;
    } cases[] = {
        {"TfrmClient", "btnEdit", "edt_csrq", "baseinfo", {}},
        {"TfrmClient", "btnEdit", "edt_djsj", "baseinfo", {}},
        {"TfrmClient_hmd", "btnAdd", "edt_csrq", "hmd",
         [](QDialog* d) {
             fillBlacklisted(d);
             typeText(d, "edt_name", QStringLiteral("Zhao Liu"));
         }},
    };
    for (const auto& c : cases) {
        for (const bool mouse : {false, true}) {
            SCOPED_TRACE(std::string(c.form) + " " + c.date + (mouse ? " mouse" : " keyboard"));
            const QString stored = server.sql(QStringLiteral("select * from %1").arg(QLatin1String(c.table)));
            const int log = LogRows();
            auto f = open(QString::fromLatin1(c.form), qstrcmp(c.form, "TfrmClient") == 0 ? 13 : 0);
            click(f.get(), c.start);
            ASSERT_TRUE(f->Editing());
            if (c.fill)
                c.fill(f.get());
            auto* date = child<QLineEdit>(f.get(), QString::fromLatin1(c.date));
            ASSERT_NE(date, nullptr);
            typeInto(f.get(), c.date, QStringLiteral("2024-02-30"));
            dialogs.clear();
            auto* save = child<QPushButton>(f.get(), QStringLiteral("btnSave"));
            if (mouse)
                QTest::mouseClick(save, Qt::LeftButton);
            else
                save->click();
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入正确的日期！")});
            EXPECT_TRUE(f->Editing());
            EXPECT_EQ(QApplication::focusWidget(), date);
            EXPECT_EQ(date->text(), QStringLiteral("2024-02-30"));   // kept as typed, to be typed over
            EXPECT_EQ(date->selectedText(), QStringLiteral("2024-02-30"));
            EXPECT_EQ(LogRows(), log);
            EXPECT_EQ(server.sql(QStringLiteral("select * from %1").arg(QLatin1String(c.table))), stored);
            dialogs.yes();
            f.reset();
            EXPECT_FALSE(AnyPending());
        }
    }
}

// A form whose data could not be read refuses to save, whatever is typed
// after: a check-in without the house's rent and readings, a check-out
// without the tenancy, final readings without the previous ones would store
// zeros. (The hand-over here is one the loads cannot read.)
TEST_F(EditCycleForms, AFormWhoseLoadFailedRefusesToSave)
{
    struct Case {
        const char* form;
        const char* ok;
        std::function<QDialog*()> make;
    };
    const Case cases[] = {
        {"TfrmRz", "btnOk", [] { return new TfrmRz; }},
        {"TfrmSfTf", "BitBtn7", [] { return new TfrmSfTf; }},
        {"TfrmTf_sub", "btnOk", [] { return new TfrmTf_sub; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        PickedHouseId = QStringLiteral("1 or 1=1");
        PickedCode = QStringLiteral("A#101");
        const int rows = Rows("client_into") + Rows("tf");
        const int log = LogRows();
        std::unique_ptr<QDialog> f(c.make());
        f->show();
        ASSERT_FALSE(dialogs.texts().isEmpty()); // why the load failed
        dialogs.clear();
        click(f.get(), c.ok);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("数据没有读取成功，不能保存！")});
        EXPECT_NE(f->result(), QDialog::Accepted);
        EXPECT_EQ(Rows("client_into") + Rows("tf"), rows);
        EXPECT_EQ(LogRows(), log);
        dialogs.yes();
        f.reset();
        EXPECT_FALSE(AnyPending());
    }
}

// --- typing in a list's cell ------------------------------------------------------------

// A click on the cell of `field` in the list's first row, then the keys as
// the operator types them (the first opens the cell's editor): the editor.
QLineEdit* TypeIntoFirstRow(tv::widgets::GridView* grid, const QString& field, const QString& text)
{
    ClientDataSet* ds = grid->dataSet();
    if (!ds || rowKey(*ds) < 0)
        return nullptr;
    grid->setProperty("tvTypedRow", ds->cellText(0, rowKey(*ds)));
    const QModelIndex index = grid->model()->index(0, grid->columnByField(field));
    static_cast<QAbstractItemView*>(grid)->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    tvtest::typeKeys(text);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && grid->isAncestorOf(editor) ? editor : nullptr;
}

// What the row typed into holds (a list kept in order may have moved it).
QString TypedRow(tv::widgets::GridView* grid, const QString& field)
{
    ClientDataSet* ds = grid->dataSet();
    const QString key = grid->property("tvTypedRow").toString();
    const int c = ds && ds->Active() ? ds->FieldIndex(field) : -1;
    for (int r = 0; c >= 0 && r < ds->RecordCount(); ++r)
        if (ds->cellText(r, rowKey(*ds)) == key)
            return ds->cellText(r, c);
    return QString();
}

// 批量抄表 with the month's work list queried by a click on 查询结算数据.
TfrmOperation2* QueryBatchList(std::unique_ptr<EditCycleForm>& f)
{
    auto* form = qobject_cast<TfrmOperation2*>(f.get());
    if (!form)
        return nullptr;
    form->RzSpinEdit1->setValue(2024);
    form->RzSpinEdit2->setValue(6);
    form->CheckBox1->setChecked(true);
    tvtest::clickOn(form->btnRefresh);
    return form->cdsStat->Active() && !form->cdsStat->IsEmpty() ? form : nullptr;
}

// Enter in 批量抄表 (after 查询结算数据 was clicked): in a reading's cell it
// takes the reading and presses nothing (no query asking to drop what was
// typed, no list built again); nor does it in the list or the month's boxes.
TEST_F(EditCycleForms, EnterInTheBatchListPressesNoButton)
{
    paidUntilJune();
    auto f = open(QStringLiteral("TfrmOperation2"), 21);
    TfrmOperation2* form = QueryBatchList(f);
    ASSERT_TRUE(form);
    const QString done = QStringLiteral("上次处理的结果");
    form->Memo1->setPlainText(done);
    dialogs.clear();
    ASSERT_TRUE(TypeIntoFirstRow(form->cxGridDBTableView1, QStringLiteral("df"), QStringLiteral("150")));
    tvtest::press(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(TypedRow(form->cxGridDBTableView1, QStringLiteral("df")).toDouble(), 150.0);
    EXPECT_TRUE(form->Editing());
    tvtest::press(Qt::Key_Return);   // the list has the focus now
    for (QSpinBox* box : {form->RzSpinEdit1, form->RzSpinEdit2}) {
        tvtest::clickOn(box);
        tvtest::press(Qt::Key_Return);
    }
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(TypedRow(form->cxGridDBTableView1, QStringLiteral("df")).toDouble(), 150.0);
    EXPECT_EQ(form->Memo1->toPlainText(), done);
    Close(f);
    EXPECT_FALSE(AnyPending());
}

// 房屋排序: a number typed into 顺序序号 and a click on a building label
// before the cell is left. A number the column takes goes into the row and
// the list asks before it drops it (否 keeps it for 保存新序号, which stores
// it); a text refused is told, stays in its cell and the list stays as it is.
TEST_F(EditCycleForms, ABuildingLabelLeavesTheOpenCellFirst)
{
    struct Case {
        const char* typed;
        QStringList told;
    };
    const Case cases[] = {{"7", {kDiscard}}, {"7x", {QStringLiteral("输入不正确，请输入数值型！")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto f = open(QStringLiteral("TfrmFwsx"), 0);
        auto* form = qobject_cast<TfrmFwsx*>(f.get());
        ASSERT_TRUE(form && form->cdsFw->Active() && !form->cdsFw->IsEmpty());
        const QString id = form->cdsFw->cellText(0, form->cdsFw->FieldIndex(QStringLiteral("id")));
        const QString stored = QStringLiteral("select bm_id from baseinfo where id=") + id;
        const int before = Count(stored);
        QLabel* label = form->Panel_ld->label(QStringLiteral("Lab_0"));
        ASSERT_TRUE(label);
        QPointer<QLineEdit> editor = TypeIntoFirstRow(form->cxGridDBTableView1, QStringLiteral("bm_id"), QString::fromLatin1(c.typed));
        ASSERT_TRUE(editor);
        int reloads = 0;
        QObject::connect(form->cdsFw, &ClientDataSet::dataReset, form, [&reloads] { ++reloads; });
        const bool taken = QString::fromLatin1(c.typed) == QLatin1String("7");
        dialogs.clear();
        if (taken)
            dialogs.no();
        QTest::mouseClick(label, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(dialogs.texts(), c.told);
        EXPECT_EQ(reloads, 0) << "the list was read again";
        if (taken) {
            EXPECT_EQ(TypedRow(form->cxGridDBTableView1, QStringLiteral("bm_id")), QStringLiteral("7"));
        } else {
            ASSERT_TRUE(editor) << "the cell's editor closed";
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(QApplication::focusWidget(), editor.data());
        }
        dialogs.clear();
        tvtest::clickOn(form->btnSave);
        QApplication::processEvents();
        if (taken) {
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("新序号保存成功！")});
            EXPECT_EQ(Count(stored), 7);
        } else {
            EXPECT_FALSE(dialogs.contains(QStringLiteral("新序号保存成功！"))) << dialogs.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(Count(stored), before);
        }
        Close(f);
        EXPECT_FALSE(AnyPending());
    }
}

// The window box with a text typed into a cell of a list, not left yet (顺序调整,
// 批量抄表; every list the operator types into, found from the form): it asks
// as for a typed box. 否 keeps the form with the text (taken into the row
// where the column takes it, else still in its cell), 是 closes and nothing
// is pending or stored.
TEST_F(EditCycleForms, ClosingWithTypingInAnOpenCellAsks)
{
    int tried = 0;
    for (const auto& [cls, code] : EditingForms()) {
        const Entry* e = EntryOf(cls, code);
        if (!e || !e->field)
            continue;
        SCOPED_TRACE(cls.toStdString() + " " + std::to_string(code));
        std::unique_ptr<EditCycleForm> f;
        // A fresh form as its opener or its table starts it, its lists' editable cells.
        auto prepare = [&] {
            Close(f);
            if (e->before)
                e->before();
            f = open(cls, code);
            if (e->begin)
                e->begin(f.get());
            std::vector<std::pair<QString, int>> cells;
            for (const tvtest::EditingControl& c : tvtest::DataAwareEditors(f.get()))
                if (auto* grid = qobject_cast<tv::widgets::GridView*>(c.control.data());
                    grid && tvtest::Reachable(f.get(), grid) && grid->model()->rowCount() > 0)
                    for (int col = 0; col < grid->ColumnCount(); ++col)
                        if (grid->columnVisible(col) && grid->column(col).editor == tv::widgets::ColumnEditor::Text
                            && (grid->model()->flags(grid->model()->index(0, col)) & Qt::ItemIsEditable))
                            cells.emplace_back(c.path, col);
            return cells;
        };
        const auto cells = prepare();
        for (const auto& [path, column] : cells) {
            for (const bool refused : {false, true}) {
                const QStringList stored = TableRows(QStringLiteral("baseinfo")) + TableRows(QStringLiteral("cb"));
                prepare();
                auto* grid = tvtest::ByPath<tv::widgets::GridView>(f.get(), path);
                ASSERT_TRUE(grid);
                const QString field = grid->column(column).fieldName;
                const bool date = !grid->cellRefusal(column, QStringLiteral("1x")).isEmpty()
                                  && !grid->cellRefusal(column, QStringLiteral("12")).isEmpty();
                const QString typed = refused ? (date ? QStringLiteral("2024-02-30") : QStringLiteral("1x"))
                                              : (date ? QStringLiteral("2024-06-30") : QStringLiteral("12"));
                if (refused && grid->cellRefusal(column, typed).isEmpty())
                    continue;   // a text column takes any text
                SCOPED_TRACE(path.toStdString() + "." + field.toStdString() + " '" + typed.toStdString() + "'");
                grid->setCurrentIndex(grid->model()->index(0, column));
                QPointer<QLineEdit> editor = TypeIntoFirstRow(grid, field, typed);
                ASSERT_TRUE(editor);
                ++tried;
                dialogs.clear();
                dialogs.no();
                f->close();
                EXPECT_EQ(dialogs.texts(), QStringList{kDiscard});
                EXPECT_TRUE(f->isVisible());
                if (!refused) {
                    const QString held = TypedRow(grid, field);
                    EXPECT_TRUE(held.startsWith(typed) || held.toDouble() == typed.toDouble()) << held.toStdString();
                } else if (editor) {
                    EXPECT_EQ(editor->text(), typed);
                } else {
                    ADD_FAILURE() << "the cell's editor closed";
                }
                dialogs.clear();
                dialogs.yes();
                f->close();
                EXPECT_EQ(dialogs.texts(), QStringList{kDiscard});
                EXPECT_FALSE(f->isVisible());
                f.reset();
                EXPECT_FALSE(AnyPending());
                EXPECT_EQ(TableRows(QStringLiteral("baseinfo")) + TableRows(QStringLiteral("cb")), stored);
            }
        }
        Close(f);
    }
    EXPECT_GE(tried, 6);
}

} // namespace
