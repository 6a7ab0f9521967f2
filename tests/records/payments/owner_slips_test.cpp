// Owner-house expense slips (the new slip from the owner page and the list),
// the owner picker and the two launch panels of the owner and fixed-expense
// module.
#include "tests/records/RecordsTestBase.h"

#include "core/FormRegistry.h"
#include "core/U_Preview.h"
#include "core/uMain.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"
#include "records/payments/PaymentOutForms.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uBfy_yz1.h"
#include "records/payments/uBfy_yzSlip.h"
#include "records/payments/uSel_yz.h"
#include "records/payments/uYz_fk.h"
#include "records/payments/ukzt1.h"
#include "records/payments/ukzt2.h"

#include <QDateEdit>
#include <QListWidget>
#include <QToolButton>

namespace {

using namespace tv::records;

// Each test runs at 2016-06-10 09:00 with three owners in the current account, one bank, and an
// owner 749 of house AB#101 in the account 'other'.
class OwnerSlips : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // The slip list's default date range and the new slip's data come from this clock, which
        // is why "today only" means 2016-06-10.
        clock.set(QDateTime(QDate(2016, 6, 10), QTime(9, 0)));
        // A recalled contract and the current one of the same house, and another owner.
        owner(739, "AB#101", "旧业主", "13900000001", 0);
        owner(740, "AB#101", "张三", "13900000002", 1);
        // The code holds a quote, a percent sign and an underscore, so the filters must treat it
        // as plain text.
        owner(741, "C'%_1", "李四", "13900000003", 1);
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(901,305,'工商银行',%1)").arg(SqlText(ZtName)));
        // The other account's owner of the same house, which its slips are for.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(749,678,'AB#101','张三','other')"));
    }
    // Writes an owner row in the current account with a fixed date of birth number and start date.
    // current goes into istrue.
    void owner(int id, const char* code, const char* name, const char* phone, int current)
    {
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand2,expand4,expand9,istrue,ztname) "
                               "values(%1,678,%2,%3,%4,'110105194912310021','2015-01-01',%5,%6)")
                    .arg(id)
                    .arg(SqlText(QString::fromUtf8(code)), SqlText(QString::fromUtf8(name)), SqlText(QString::fromLatin1(phone)))
                    .arg(current)
                    .arg(SqlText(ZtName)));
    }
    // Writes a slip row whose lsfy and hj both get hj. Without an account it goes in the current
    // account with fw_id 740; with one it gets fw_id 749. hth is 740 either way.
    void slip(int id, const char* dh, const char* code, const char* name, const char* date, double hj,
              const char* account = nullptr)
    {
        ExecSql(QStringLiteral("insert into bfy_yz(id,dj_h,fw_id,code,khname,hth,expand9,lsfy,hj,ztname) "
                               "values(%1,%2,%8,%3,%4,'740',%5,%6,%6,%7)")
                    .arg(id)
                    .arg(SqlText(QString::fromLatin1(dh)), SqlText(QString::fromUtf8(code)), SqlText(QString::fromUtf8(name)),
                         SqlText(QString::fromLatin1(date)))
                    .arg(hj)
                    .arg(account ? SqlText(QString::fromLatin1(account)) : SqlText(ZtName),
                         account ? QStringLiteral("'749'") : QStringLiteral("'740'")));
    }
    // Types into one amount edit and then calls the form's leave handler directly, so the total is
    // recomputed without real focus changes.
    static void amount(TfrmSlipForm& f, int index, const QString& text)
    {
        tv::widgets::DBEdit* e = f.RzDBEdit[index];
        type(e, text);
        f.RzDBEdit1Exit(e);
    }
    // Walks the data set from first to last, which leaves the cursor at the end.
    static QStringList numbers(tv::data::ClientDataSet* ds)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("dj_h")).AsString();
        return out;
    }
    static QString field(tv::data::ClientDataSet* ds, const char* name)
    {
        return ds->FieldByName(QString::fromLatin1(name)).AsString();
    }
    // Hands over owner 740 with a date, leaving the other picked fields as they were.
    void handOver()
    {
        PickedId = QStringLiteral("740");
        PickedCode = QStringLiteral("AB#101");
        PickedName = QStringLiteral("张三");
        PickedInfo = QStringLiteral("2016-06-15");
    }
};

TEST_F(OwnerSlips, ANewSlipTotalsItsPartsAndIsPrintedInCapitals)
{
    handOver();
    // The new slip takes the next number in the BfY series. It copies the handed-over contract
    // 740, not the recalled owner 739 of the same house, and takes the operator as sfr.
    TfrmBfy_yz1 f;
    f.btnAddClick();
    tv::data::ClientDataSet* ds = f.slips();
    EXPECT_EQ(field(ds, "dj_h"), QStringLiteral("BfY0000001"));
    // The contract handed over, not the recalled one of the same house.
    EXPECT_EQ(field(ds, "khname"), QStringLiteral("张三"));
    EXPECT_EQ(field(ds, "hth"), QStringLiteral("740"));
    EXPECT_EQ(field(ds, "glc"), QStringLiteral("2016-06-15"));
    EXPECT_EQ(field(ds, "sfr"), QStringLiteral("system"));

    // Each step types into one part and checks the running total. The total is the sum of the
    // parts; an emptied part counts as zero and then shows 0. A part with a comma is refused with
    // the numeric message and leaves the total unchanged.
    const struct {
        int edit;
        const char* typed;
        double total;
        const char* message;
    } steps[] = {
        {2, "35.5", 35.5, nullptr},
        {3, "64.25", 99.75, nullptr},
        {0, "", 99.75, nullptr},
        {1, "1,000", 99.75, "输入不正确，请输入数值型！"},
        {1, "", 99.75, nullptr},
    };
    for (const auto& s : steps) {
        dialogs.clear();
        amount(f, s.edit, QString::fromLatin1(s.typed));
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("hj")).AsFloat(), s.total) << s.typed;
        EXPECT_EQ(dialogs.texts(), s.message ? QStringList{QString::fromUtf8(s.message)} : QStringList()) << s.typed;
    }
    EXPECT_EQ(f.RzDBEdit[0]->text(), QStringLiteral("0"));

    // Saved without a bank, then printed in the preview.
    TFrmPreView preview;
    forms.acceptNext();
    dialogs.clear();
    f.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const auto row = server.value(QStringLiteral("select dj_h||'|'||hj||'|'||dxze||'|'||khname||'|'||fw_id from bfy_yz"), true);
    // The stored slip carries the total in Chinese capitals (dxze) as well as in figures, plus the
    // owner's name and house.
    EXPECT_EQ(row, QStringLiteral("BfY0000001|99.75|玖拾玖元柒角伍分|张三|740"));
    ASSERT_NE(f.frReport1->preparedPages(), nullptr);
    const QString page = f.frReport1->preparedPages()->pageText(0);
    for (const char* text : {"玖拾玖元柒角伍分", "BfY0000001", "张三", "99.75", "35.50", "64.25"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(forms.shown().size(), 1);
}

TEST_F(OwnerSlips, ASlipWithoutAHouseIsNotSavedAndAMissingSlipIsNotPrinted)
{
    // With the hand-over cleared, the new slip has no house.
    PickedId.clear();
    PickedCode.clear();
    PickedInfo.clear();
    TfrmBfy_yz1 f;
    f.btnAddClick();
    amount(f, 2, QStringLiteral("10"));
    dialogs.clear();
    f.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kSlipRoomMissing)});
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(value(QStringLiteral("select count(*) from bfy_yz")), QStringLiteral("0"));
    dialogs.clear();
    // Printing with no saved slip gives a message instead of a report.
    f.BitBtn1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kNothingToPrint)});
}

TEST_F(OwnerSlips, TheListFollowsItsFiltersOrTheDocumentNumber)
{
    slip(51, "BfY0000001", "AB#101", "张三", "2016-06-01", 10);
    slip(52, "BfY0000002", "C'%_1", "李四", "2016-06-10", 20);
    slip(53, "BfY0000003", "AB#101", "张三", "2016-05-10", 30);
    // This slip has today's date but sits in the other account, so no filter below may list it.
    slip(54, "BfY0000004", "AB#101", "张三", "2016-06-10", 40, "other");
    TfrmBfy_yz f;
    f.show();
    // When first shown, the list covers only today's slips in the current account.
    EXPECT_EQ(numbers(f.slips()), QStringList{QStringLiteral("BfY0000002")}); // today only
    f.DateTimePicker1->setDate(QDate(2016, 6, 1));
    const struct {
        const char* code;
        const char* name;
        QStringList found;
    } cases[] = {
        {"", "", {"BfY0000001", "BfY0000002"}},
        {"'%_", "", {"BfY0000002"}},
        {"", "张", {"BfY0000001"}},
        {"\\", "", {}},
    };
    for (const auto& c : cases) {
        f.edtCheck->setText(QString::fromUtf8(c.code));
        f.Edit1->setText(QString::fromUtf8(c.name));
        f.BitBtn22->click();
        EXPECT_EQ(numbers(f.slips()), c.found) << c.code << "|" << c.name;
    }
    // A start after today is refused before any query runs.
    f.DateTimePicker1->setDate(QDate(2016, 6, 11));
    dialogs.clear();
    f.BitBtn22->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kStartAfterEnd)});

    // In lookup mode, the document number alone finds slip 53, even though its date of 05-10 lies
    // outside the dates shown.
    DocLookupMode = true;
    f.DateTimePicker1->setDate(QDate(2016, 6, 10));
    f.edt_dh->setText(QStringLiteral("BfY0000003"));
    f.BitBtn22->click();
    EXPECT_EQ(numbers(f.slips()), QStringList{QStringLiteral("BfY0000003")});
}

TEST_F(OwnerSlips, TheListAddsWithThePickerCorrectsWithANewTotalAuditsAndDeletes)
{
    slip(51, "BfY0000001", "AB#101", "张三", "2016-06-10", 10);
    TfrmBfy_yz f;
    f.show();
    tv::data::ClientDataSet* ds = f.slips();
    // The edit group stays disabled until an add or a correction begins.
    EXPECT_FALSE(f.GroupBox2->isEnabled());

    // A new slip: the picker cancelled leaves the owner empty; chosen, it fills it.
    f.btnAdd->click();
    ASSERT_TRUE(f.Editing());
    // The new number follows the highest one already stored.
    EXPECT_EQ(field(ds, "dj_h"), QStringLiteral("BfY0000002"));
    forms.expect([](QDialog* d) { d->reject(); });
    f.SpeedButton4->click();
    // A cancelled picker leaves the owner empty. The save is then refused and the list stays in
    // editing.
    EXPECT_TRUE(field(ds, "code").isEmpty());
    dialogs.clear();
    f.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kSlipRoomMissing)});
    EXPECT_TRUE(f.Editing());
    forms.expect([](QDialog* d) {
        auto* picker = dynamic_cast<TfrmSel_yz*>(d);
        ASSERT_NE(picker, nullptr);
        picker->Edit1->setText(QStringLiteral("李"));
        picker->btnQuery->click();
        picker->btnSelect->click();
    });
    f.SpeedButton4->click();
    // The chosen owner fills the code, the name and both the house (fw_id) and contract (hth) with
    // that owner's id.
    EXPECT_EQ(field(ds, "code"), QStringLiteral("C'%_1"));
    EXPECT_EQ(field(ds, "khname"), QStringLiteral("李四"));
    EXPECT_EQ(field(ds, "fw_id"), QStringLiteral("741"));
    EXPECT_EQ(field(ds, "hth"), QStringLiteral("741"));
    amount(f, 4, QStringLiteral("12.5"));
    f.btnSave->click();
    EXPECT_FALSE(f.Editing());
    // The new slip was stored under the next id with its total and capitals.
    EXPECT_EQ(server.value(QStringLiteral("select hj||'|'||dxze from bfy_yz where id=52"), true), QStringLiteral("12.5|壹拾贰元伍角"));
    EXPECT_EQ(ds->RecordCount(), 2);

    // Correcting a stored slip makes its total and capitals again.
    ds->First();
    ASSERT_EQ(field(ds, "dj_h"), QStringLiteral("BfY0000001"));
    f.btnEdit->click();
    amount(f, 2, QStringLiteral("35.5"));
    amount(f, 3, QStringLiteral("64.25"));
    f.btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select hj||'|'||dxze from bfy_yz where id=51"), true),
              QStringLiteral("99.75|玖拾玖元柒角伍分"));

    // Audited by another operator: no correction, no delete.
    CanAudit = true;
    OperatorCode = QStringLiteral("boss");
    ds->First();
    dialogs.clear();
    f.N1->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("审核成功！")});
    EXPECT_EQ(value(QStringLiteral("select js_man from bfy_yz where id=51")), QStringLiteral("boss"));
    OperatorCode = QStringLiteral("system");
    dialogs.clear();
    f.btnEdit->click();
    f.btnDel->click();
    // Once audited by another operator, a slip refuses both correction and deletion with the same
    // message, and editing never starts.
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("该数据已经审核，你没有权力操作数据!")));
    EXPECT_FALSE(f.Editing());

    // Deleted once confirmed.
    ds->Last();
    ASSERT_EQ(field(ds, "dj_h"), QStringLiteral("BfY0000002"));
    dialogs.clear();
    // Answers yes to the confirmation that the delete asks for. Both the server row and the list
    // row go.
    dialogs.yes();
    f.btnDel->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kAskDelete)});
    EXPECT_EQ(value(QStringLiteral("select count(*) from bfy_yz")), QStringLiteral("1"));
    EXPECT_EQ(ds->RecordCount(), 1);
}

TEST_F(OwnerSlips, ThePickerFindsOwnersByHouseOrNameAndHandsTheChoiceOver)
{
    TfrmSel_yz picker;
    // Showing the picker clears the previous choice, so a stale id cannot be handed over by
    // mistake.
    PickedId = QStringLiteral("stale");
    picker.show();
    EXPECT_TRUE(PickedId.isEmpty());
    // All three owners of the current account are listed, including the recalled one; owner 749 of
    // the other account is not.
    EXPECT_EQ(picker.cdsYz->RecordCount(), 3);
    // Suggestions by the names' initials.
    picker.Edit1->setText(QStringLiteral("zs"));
    // Typing "zs" suggests names whose initials match; only one name matches.
    picker.Edit1Change();
    ASSERT_EQ(picker.ResultList->count(), 1);
    EXPECT_EQ(picker.ResultList->item(0)->text(), QStringLiteral("张三"));
    const struct {
        const char* filter;
        int rows;
    } filters[] = {{"AB#", 2}, {"张三", 1}, {"'%_", 1}, {"%", 1}, {"x'", 0}};
    for (const auto& c : filters) {
        picker.Edit1->setText(QString::fromUtf8(c.filter));
        picker.btnQuery->click();
        EXPECT_EQ(picker.cdsYz->RecordCount(), c.rows) << c.filter;
    }
    // The last filter listed nothing, so selecting hands nothing over.
    picker.btnSelect->click(); // nothing listed: nothing handed over
    EXPECT_TRUE(PickedId.isEmpty());
    picker.Edit1->setText(QStringLiteral("张三"));
    picker.btnQuery->click();
    picker.btnSelect->click();
    // Selecting hands over the owner's id, code, name, phone (expand2) and the expand4 value as
    // PickedIdNo.
    EXPECT_EQ((QStringList{PickedId, PickedCode, PickedName, PickedPhone, PickedIdNo}),
              (QStringList{QStringLiteral("740"), QStringLiteral("AB#101"), QStringLiteral("张三"),
                           QStringLiteral("13900000002"), QStringLiteral("110105194912310021")}));
}

TEST_F(OwnerSlips, TheLaunchPanelsOpenTheirPagesAndLists)
{
    // Clears the registry so that registrations from other tests neither add to nor hide the ones
    // made here.
    tv::core::ClearFormRegistry();
    TfrmMain main;
    RegisterPaymentOutForms();
    QStringList opened;
    // Stubs stand in for the pages registered under 567 and 678. Each returns a dialog named after
    // its code, so the order of openings can be read back.
    for (int code : {567, 678})
        tv::core::RegisterFunctionForm(code, [code] {
            auto* d = new QDialog;
            d->setObjectName(QStringLiteral("page%1").arg(code));
            return static_cast<QWidget*>(d);
        });
    // Records each dialog's class and object name, then rejects it so that the next button can
    // open its own.
    auto note = [&](QDialog* d) {
        opened << d->metaObject()->className() + QStringLiteral(":") + d->objectName();
        d->reject();
    };
    Tfrmkzt1 fixed;
    Tfrmkzt2 owners;
    EXPECT_EQ(fixed.windowTitle(), QStringLiteral("固定支出管理"));
    EXPECT_EQ(owners.windowTitle(), QStringLiteral("业主模块管理"));
    // Five expectations cover the five panel buttons: two on the fixed-expense panel and three on
    // the owner panel.
    for (int i = 0; i < 5; ++i)
        forms.expect(note);
    fixed.BitBtn1->click();
    fixed.BitBtn2->click();
    owners.BitBtn1->click();
    owners.BitBtn2->click();
    owners.BitBtn3->click();
    // Each panel's first button opens the registered page for its code. The others open the
    // payment list and, for owners, the slip list.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("QDialog:page567"), QStringLiteral("TfrmGdzc_fk1:frmGdzc_fk1"),
                                   QStringLiteral("QDialog:page678"), QStringLiteral("TfrmYz_fk1:frmYz_fk1"),
                                   QStringLiteral("TfrmBfy_yz:frmBfy_yz")}));
    // The main window's buttons find the panels by name.
    forms.expect(note).expect(note);
    // The main window's two buttons open the two panels, and these are recorded after the first
    // five.
    main.tob_gdClick();
    main.tob_yzClick();
    EXPECT_EQ(opened.mid(5), (QStringList{QStringLiteral("Tfrmkzt1:frmkzt1"), QStringLiteral("Tfrmkzt2:frmkzt2")}));
    tv::core::ClearFormRegistry();
}

} // namespace
