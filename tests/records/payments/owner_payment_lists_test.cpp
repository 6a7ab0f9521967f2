// The correction lists of owner and fixed-expense payments: what they list,
// what a correction saves, and that only the latest payment of a record can
// be deleted, which makes its period due again.
#include "tests/records/RecordsTestBase.h"

#include "core/FormRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/payments/PaymentOutForms.h"
#include "records/basedata/uBaseinfo.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uGdzc_fk1.h"
#include "records/payments/uYz_fk.h"
#include "records/payments/uYz_fk1.h"

#include <QDateEdit>

namespace {

using namespace tv::records;

class PaymentLists : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        clock.set(QDateTime(QDate(2016, 6, 10), QTime(9, 0)));
        // Owner 740: www_date 2016-05-14 is the last paid end, expand16 2016-05-15 the next start,
        // and expand15 a date the deletes must leave alone.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,www_date,expand15,expand16,istrue,ztname) "
                               "values(740,678,'AB#101','张三',3000,'2016-05-14','1980-05-07','2016-05-15',1,%1)")
                    .arg(SqlText(ZtName)));
        // Fixed expense 742 points through main_tree at row 606, whose code 清洁 the list shows.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,expand12,expand15,expand16,istrue,ztname) "
                               "values(742,567,'保洁','606',300,'2016-05-31','2016-06-01',1,%1)")
                    .arg(SqlText(ZtName)));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(901,305,'工商银行',%1)").arg(SqlText(ZtName)));
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(606,22,'清洁',%1)").arg(SqlText(ZtName)));
        // The other account's owner and bank, which its payment refers to.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,name,ztname) values(749,678,'AB#101','张三','other'),"
                               "(909,305,'工商银行',null,'other')"));
        // Three monthly payments to the owner, one to another owner, one of another account.
        payment(801, 999, "Ffz0000001", "740", "AB#101", "张三", "2016-02-15", "2016-03-14", "2016-04-02");
        payment(802, 999, "Ffz0000002", "740", "AB#101", "张三", "2016-03-15", "2016-04-14", "2016-05-03");
        payment(803, 999, "Ffz0000003", "740", "AB#101", "张三", "2016-04-15", "2016-05-14", "2016-06-01");
        payment(804, 999, "Ffz0000004", "750", "C'%_1", "李四", "2016-05-20", "2016-06-19", "2016-06-05");
        payment(805, 999, "Ffz0000005", "749", "AB#101", "张三", "2016-04-15", "2016-05-14", "2016-06-01", "other");
        // 811 is the only flag-111 payment, for expense 742.
        payment(811, 111, "Gzc0000001", "742", "保洁", "", "2016-04-30", "2016-05-30", "2016-06-02");
    }

    void payment(int id, int flag, const char* dh, const char* paid, const char* code, const char* name,
                 const char* start, const char* end, const char* paidOn, const char* account = nullptr)
    {
        const QDate s = QDate::fromString(QString::fromLatin1(start), QStringLiteral("yyyy-MM-dd"));
        const QDate e = QDate::fromString(QString::fromLatin1(end), QStringLiteral("yyyy-MM-dd"));
        // id fills %1 and flag %2; the nine-string arg fills %3 to %11 in one pass, so the
        // inserted texts are not scanned again for markers. The last arg puts 901 or 909 in cw_id.
        // For 803, expand15 2016-04-15, expand16 2016-05-14, and www_date the day after,
        // 2016-05-15.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,expand8,code,name,expand12,expand15,expand16,www_date,"
                               "expand9,expand30,cw_id,main_tree,ztname) values(%1,%2,%3,%4,%5,%6,1000,%7,%8,%9,%10,'op1',"
                               "%12,'606',%11)")
                    .arg(id)
                    .arg(flag)
                    .arg(SqlText(QString::fromLatin1(dh)), SqlText(QString::fromLatin1(paid)),
                         SqlText(QString::fromUtf8(code)), SqlText(QString::fromUtf8(name)),
                         SqlText(s.toString(Qt::ISODate)), SqlText(e.toString(Qt::ISODate)),
                         SqlText(e.addDays(1).toString(Qt::ISODate)), SqlText(QString::fromLatin1(paidOn)),
                         account ? SqlText(QString::fromLatin1(account)) : SqlText(ZtName))
                    .arg(account ? 909 : 901));
    }

    QString at(int id, const char* column) const
    {
        // left(10) keeps the date part of a date-time value, such as 2016-04-15 out of a longer
        // text; the document numbers are exactly ten characters.
        return value(QStringLiteral("select %1 from baseinfo where id=%2").arg(QString::fromLatin1(column)).arg(id)).left(10);
    }
    static QStringList numbers(tv::data::ClientDataSet* ds)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("dj_h")).AsString();
        return out;
    }
    // Leaves the cursor on the matching row, which the following button press acts on; on a miss
    // the cursor ends at Eof.
    static bool locate(tv::data::ClientDataSet* ds, const char* number)
    {
        for (ds->First(); !ds->Eof(); ds->Next())
            if (ds->FieldByName(QStringLiteral("dj_h")).AsString() == QLatin1String(number))
                return true;
        return false;
    }
    static void showList(TfrmPaymentList& f, const QDate& start)
    {
        // The start is set before show, so the first load already uses it.
        f.DateTimePicker1->setDate(start);
        f.show();
    }
};

TEST_F(PaymentLists, OwnerPaymentsFollowTheDatesTheFiltersOrTheDocumentNumber)
{
    TfrmYz_fk1 f;
    EXPECT_EQ(f.DateTimePicker1->date(), QDate(2016, 6, 1));
    EXPECT_EQ(f.DateTimePicker2->date(), QDate(2016, 6, 10));
    f.show();
    // The default range holds 803, paid 2016-06-01, and 804, paid 2016-06-05. 805 belongs to the
    // other account and 811 has another flag, so neither is listed.
    EXPECT_EQ(numbers(f.payments()), (QStringList{QStringLiteral("Ffz0000003"), QStringLiteral("Ffz0000004")}));
    f.DateTimePicker1->setDate(QDate(2016, 1, 1));
    const struct {
        const char* code;
        const char* name;
        QStringList found;
    } cases[] = {
        {"", "", {"Ffz0000001", "Ffz0000002", "Ffz0000003", "Ffz0000004"}},
        {"#101", "", {"Ffz0000001", "Ffz0000002", "Ffz0000003"}},
        {"'%_", "", {"Ffz0000004"}},
        {"%", "", {"Ffz0000004"}},
        {"", "李", {"Ffz0000004"}},
        {"#101", "李", {}},
        {"\\", "", {}},
    };
    for (const auto& c : cases) {
        f.Edit2->setText(QString::fromUtf8(c.code));
        f.Edit1->setText(QString::fromUtf8(c.name));
        f.BitBtn22->click();
        EXPECT_EQ(numbers(f.payments()), c.found) << c.code << "|" << c.name;
    }
    // A start after the end loads nothing new.
    f.DateTimePicker1->setDate(QDate(2016, 6, 11));
    dialogs.clear();
    f.BitBtn22->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kStartAfterEnd)});

    // From the journal: that payment only, whatever the dates and filters.
    DocLookupMode = true;
    f.DateTimePicker1->setDate(QDate(2016, 6, 1));
    f.edt_dh->setText(QStringLiteral("Ffz0000001"));
    f.BitBtn22->click();
    EXPECT_EQ(numbers(f.payments()), QStringList{QStringLiteral("Ffz0000001")});
    f.edt_dh->setText(QStringLiteral("x' or '1'='1"));
    f.BitBtn22->click();
    EXPECT_TRUE(numbers(f.payments()).isEmpty());
}

TEST_F(PaymentLists, OnlyTheLatestPaymentIsDeletedAndItsPeriodFallsDueAgain)
{
    TfrmYz_fk1 f;
    showList(f, QDate(2016, 1, 1));
    // The code filter leaves 801 to 803. 804 has another code, and 805, though it has the same
    // code, belongs to the other account.
    f.Edit2->setText(QStringLiteral("AB#101"));
    f.BitBtn22->click();
    tv::data::ClientDataSet* ds = f.payments();

    // An older payment stays, and so do the owner's dates: refused before the question.
    ASSERT_TRUE(locate(ds, "Ffz0000002"));
    f.btnDel->click();
    // The only text is the refusal: no delete question was asked.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kNotLatestOwnerPayment)});
    EXPECT_EQ(at(802, "dj_h"), QStringLiteral("Ffz0000002"));
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-05-15"));

    // Answering no deletes nothing.
    ASSERT_TRUE(locate(ds, "Ffz0000003"));
    dialogs.clear();
    dialogs.no();
    f.btnDel->click();
    EXPECT_EQ(at(803, "dj_h"), QStringLiteral("Ffz0000003"));

    // The latest goes: the owner is due from its start again, and the last
    // paid end is the payment before's; the birth date stays.
    dialogs.clear();
    dialogs.yes();
    f.btnDel->click();
    // value(1) skips the delete question. 740's expand16 goes back to 803's start, 2016-04-15, and
    // www_date to 802's end, 2016-04-14.
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("付款已删除，该业主的下次支付日期已退回到2016-04-15！"));
    EXPECT_TRUE(at(803, "dj_h").isEmpty());
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-04-15"));
    EXPECT_EQ(at(740, "www_date"), QStringLiteral("2016-04-14"));
    EXPECT_EQ(at(740, "expand15"), QStringLiteral("1980-05-07"));
    // 805 has the same code and name, but belongs to owner 749 of the other account, so it is not
    // touched.
    EXPECT_EQ(at(805, "dj_h"), QStringLiteral("Ffz0000005")); // the other account's payment stays

    // A payment audited by another operator is not deleted.
    ExecSql(QStringLiteral("update baseinfo set js_man='boss' where id=802"));
    f.BitBtn22->click();
    ASSERT_TRUE(locate(ds, "Ffz0000002"));
    dialogs.clear();
    f.btnDel->click();
    // Once 803 is gone, 802 is the latest, so the audit is what refuses it, again with no
    // question.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该数据已经审核，你没有权力操作数据!")});
    EXPECT_EQ(at(802, "dj_h"), QStringLiteral("Ffz0000002"));

    // The first payment of all leaves no last paid end.
    ExecSql(QStringLiteral("update baseinfo set js_man='' where id=802"));
    f.BitBtn22->click();
    // 802 then 801 are deleted in that order, each the latest at its turn and each confirmed with
    // yes.
    for (const char* number : {"Ffz0000002", "Ffz0000001"}) {
        ASSERT_TRUE(locate(ds, number));
        dialogs.yes();
        f.btnDel->click();
    }
    EXPECT_EQ(ds->RecordCount(), 0);
    // expand16 goes back to 801's start, and with no earlier payment www_date is left empty.
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-02-15"));
    EXPECT_TRUE(at(740, "www_date").isEmpty());
    dialogs.clear();
    f.btnDel->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kNothingToDelete)});
}

TEST_F(PaymentLists, ADeleteRefusedByTheServerKeepsThePaymentAndTheDates)
{
    TfrmYz_fk1 f;
    showList(f, QDate(2016, 1, 1));
    f.Edit2->setText(QStringLiteral("AB#101"));
    f.BitBtn22->click();
    ASSERT_TRUE(locate(f.payments(), "Ffz0000003"));
    // A later payment comes in at another desk while the question is on screen.
    dialogs.onShow = [this](const tv::ui::Message& m) {
        if (m.text == QString::fromUtf8(kAskDelete))
            payment(806, 999, "Ffz0000006", "740", "AB#101", "张三", "2016-05-15", "2016-06-14", "2016-06-10");
    };
    dialogs.yes();
    f.btnDel->click();
    // The hook is cleared so later messages insert nothing more.
    dialogs.onShow = nullptr;
    EXPECT_EQ(dialogs.texts().value(1), QString::fromUtf8(kNotLatestOwnerPayment));
    EXPECT_EQ(at(803, "dj_h"), QStringLiteral("Ffz0000003"));
    EXPECT_EQ(f.payments()->RecordCount(), 3);
    // The refused delete leaves no pending change in the dataset and the owner's dates as they
    // were.
    EXPECT_EQ(f.payments()->ChangeCount(), 0);
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-05-15"));
}

TEST_F(PaymentLists, ACorrectionSavesThePaymentOnlyAndNeedsABank)
{
    TfrmYz_fk1 f;
    showList(f, QDate(2016, 1, 1));
    tv::data::ClientDataSet* ds = f.payments();
    EXPECT_FALSE(f.GroupBox2->isEnabled());
    ASSERT_TRUE(locate(ds, "Ffz0000003"));
    f.btnEdit->click();
    ASSERT_TRUE(f.Editing());
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    // While editing, the grid is disabled, so the current row cannot change under the open edit.
    EXPECT_FALSE(f.cxGrid1->isEnabled());
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(2950.5);
    ds->FieldByName(QStringLiteral("expand16")).setAsString(QStringLiteral("2016-05-20"));
    ds->FieldByName(QStringLiteral("cw_id")).Clear();
    dialogs.clear();
    f.btnSave->click();
    // With cw_id cleared, the save is refused with the missing-bank text and the row stays in edit
    // mode.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kBankMissing)});
    EXPECT_TRUE(f.Editing());
    // Index 0 picks a bank in the lookup, which fills cw_id again so the save can go through.
    f.RzDBLookup_yh->setCurrentIndex(0);
    f.btnSave->click();
    EXPECT_FALSE(f.Editing());
    EXPECT_EQ(at(803, "expand12"), QStringLiteral("2950.5"));
    EXPECT_EQ(at(803, "expand16"), QStringLiteral("2016-05-20"));
    // The save writes only payment 803; owner 740's expand16 keeps 2016-05-15 even though the
    // payment's expand16 changed.
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-05-15")); // the owner is not changed

    // Cancel takes the row back.
    f.btnEdit->click();
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(1);
    f.btnCancel->click();
    EXPECT_FALSE(f.Editing());
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 2950.5);
    EXPECT_EQ(at(803, "expand12"), QStringLiteral("2950.5"));
}

TEST_F(PaymentLists, FixedExpensePaymentsListByTitleAndDeleteMovesTheExpenseBack)
{
    TfrmGdzc_fk1 f;
    showList(f, QDate(2016, 1, 1));
    EXPECT_EQ(numbers(f.payments()), QStringList{QStringLiteral("Gzc0000001")});
    // Column 1 shows row 606's code, reached through the payment's main_tree.
    EXPECT_EQ(f.cxGrid1->displayText(0, 1), QStringLiteral("清洁"));
    f.btnEdit->click();
    EXPECT_EQ(f.RzDBLookup_lx->currentText(), QStringLiteral("清洁"));
    f.btnCancel->click();
    // A trailing quote matches no code; 保 alone matches 811 through its code 保洁.
    f.Edit1->setText(QStringLiteral("保'"));
    f.BitBtn22->click();
    EXPECT_TRUE(numbers(f.payments()).isEmpty());
    f.Edit1->setText(QStringLiteral("保"));
    f.BitBtn22->click();
    dialogs.yes();
    f.btnDel->click();
    // The expense's expand16 goes back to 811's start, 2016-04-30, and with no earlier payment its
    // expand15 is cleared.
    EXPECT_EQ(dialogs.texts().value(1), QStringLiteral("付款已删除，该固定支出的下次支出日期已退回到2016-04-30！"));
    EXPECT_EQ(at(742, "expand16"), QStringLiteral("2016-04-30"));
    EXPECT_TRUE(at(742, "expand15").isEmpty());
}

TEST_F(PaymentLists, TheOwnerPageOpensTheListOfThatHouse)
{
    RegisterPaymentOutForms();
    FunctionCode = 678;
    TfrmBaseinfo page;
    page.FormShow();
    ASSERT_GE(DM->cdsYz->RecordCount(), 1);
    QStringList listed;
    forms.expect([&](QDialog* d) {
        // The form the menu opens is widened, reloaded from 2016-01-01, its numbers recorded, and
        // then rejected.
        auto* list = dynamic_cast<TfrmYz_fk1*>(d);
        ASSERT_NE(list, nullptr);
        list->DateTimePicker1->setDate(QDate(2016, 1, 1));
        list->BitBtn22->click();
        listed = numbers(list->payments());
        d->reject();
    });
    page.N_yz_fkqk->trigger();
    // Only the page's owner's three payments are listed: not 804, and not 805 of the other
    // account, though 805 has the same code and name.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Ffz0000001"), QStringLiteral("Ffz0000002"), QStringLiteral("Ffz0000003")}));
    tv::core::ClearFormRegistry();
}

// The owner page shows what a delete in the list made of the owner, so the
// next payment starts from the date the delete moved back.
TEST_F(PaymentLists, DeletingTheLatestPaymentFromTheOwnerPageRefreshesTheOwner)
{
    RegisterPaymentOutForms();
    FunctionCode = 678;
    TfrmBaseinfo page;
    page.FormShow();
    // The page's owner dataset is set on 740, so the menu opens that owner's list.
    ASSERT_TRUE(DM->cdsYz->Locate(QStringLiteral("id"), tv::data::Value(qint64(740))));
    forms.expect([&](QDialog* d) {
        auto* list = dynamic_cast<TfrmYz_fk1*>(d);
        ASSERT_NE(list, nullptr);
        list->DateTimePicker1->setDate(QDate(2016, 1, 1));
        list->BitBtn22->click();
        ASSERT_TRUE(locate(list->payments(), "Ffz0000003"));
        dialogs.yes();
        list->btnDel->click();
        d->reject();
    });
    page.N_yz_fkqk->trigger();
    ASSERT_EQ(at(740, "expand16"), QStringLiteral("2016-04-15"));
    ASSERT_TRUE(DM->cdsYz->Locate(QStringLiteral("id"), tv::data::Value(qint64(740))));
    // After the list closes, the page's own dataset shows the moved-back date, not only the
    // database.
    EXPECT_EQ(DM->cdsYz->FieldByName(QStringLiteral("expand16")).AsDateTime().date(), QDate(2016, 4, 15));

    // 付款给业主 then pays the period again, with no word of another operator.
    dialogs.clear();
    QDate start;
    forms.expect([&](QDialog* d) {
        auto* pay = dynamic_cast<TfrmYz_fk*>(d);
        ASSERT_NE(pay, nullptr);
        // The new payment form's expand15 is read as the start of the period it offers to pay.
        start = pay->payments()->FieldByName(QStringLiteral("expand15")).AsDateTime().date();
        d->reject();
    });
    page.btn_yzfk->click();
    EXPECT_EQ(start, QDate(2016, 4, 15));
    // No message was shown when the payment form opened.
    EXPECT_EQ(dialogs.texts(), QStringList());
    tv::core::ClearFormRegistry();
}

} // namespace
