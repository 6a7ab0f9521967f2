// Every registered form that edits goes through the one edit cycle: closing
// mid-edit, a save the server refuses, 取消 and the next save. The forms are
// found through the form registry the program fills, so a new editing form
// joins the table by being registered (and fails until it has a row here).
#include "tests/records/EditCycleTable.h"

#include "tenancy/checkin/uRz.h"
#include "tenancy/checkout/uSfTf.h"
#include "tenancy/checkout/uTf_sub.h"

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

} // namespace
