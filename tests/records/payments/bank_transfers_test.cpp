// Bank transfers: the list of a date range, the destination bank looked up by
// its typed name, corrections that leave the banks alone, the audit lock.
#include "tests/records/RecordsTestBase.h"

#include "core/FormRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/payments/PaymentOutForms.h"
#include "records/basedata/uBaseinfo.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uYh_hz1.h"
#include "records/payments/uYz_fk.h"

#include <QDateEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace tv::records;

class BankTransfers : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // The fixed clock makes 71 and 73 today's transfers and 72 yesterday's, so the list opened
        // with its default dates holds 71 only.
        clock.set(QDateTime(QDate(2016, 6, 10), QTime(9, 0)));
        bank(901, "工商银行", 5000);
        bank(902, "建设银行", 3000);
        transfer(71, "2016-06-10", 1000);
        transfer(72, "2016-06-09", 200);
        // The other account's transfer goes to its own bank.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(909,305,'建设银行','other')"));
        // Transfer 73 belongs to the other account and points its main_tree at that account's bank
        // 909, not at 902.
        transfer(73, "2016-06-10", 300, "other");
    }
    void bank(int id, const char* name, double deposit)
    {
        // The deposit is spliced in unquoted as a number, while the name and the account go
        // through SqlText.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,expand12,ztname) values(%1,305,%2,%3,%4)")
                    .arg(id)
                    .arg(SqlText(QString::fromUtf8(name)))
                    .arg(deposit)
                    .arg(SqlText(ZtName)));
    }
    void transfer(int id, const char* date, double amount, const char* account = nullptr)
    {
        // QString::arg replaces every occurrence of the lowest marker, so 'Yhz%1' becomes Yhz71
        // along with the id. The amount fills %2 (expand12), the two-string arg fills %3 and %4
        // (expand9 date, ztname), and the last arg leaves 902 or 909 in main_tree.
        ExecSql(QStringLiteral("insert into baseinfo(id,flag,dj_h,code,expand13,name,main_tree,expand14,expand12,expand9,"
                               "expand30,ztname) values(%1,222,'Yhz%1','工商银行',5000,'建设银行','%5',3000,%2,%3,'op1',%4)")
                    .arg(id)
                    .arg(amount)
                    .arg(SqlText(QString::fromLatin1(date)), account ? SqlText(QString::fromLatin1(account)) : SqlText(ZtName))
                    .arg(account ? 909 : 902));
    }
    // Walks the dataset from First to Eof, so the cursor ends past the last row; a caller that
    // needs a row must move to it again.
    static QStringList ids(tv::data::ClientDataSet* ds)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("id")).AsString();
        return out;
    }
    static void destination(TfrmYh_hz1& f, const QString& name)
    {
        // Typed as the operator types (key events with text, so Chinese too).
        QLineEdit* typed = f.RzDBComboBox1->lineEdit();
        // Selecting all and deleting clears what the combo held, so the typed name is not appended
        // to an earlier one.
        typed->selectAll();
        QTest::keyClick(typed, Qt::Key_Delete);
        for (const QChar c : name) {
            // Key code 0 with the character as text: the line edit inserts the event's text, so
            // characters with no Qt key, such as Chinese, still arrive.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(typed, &press);
        }
        // The exit handler is called directly; the cases below expect it to look the typed name
        // up.
        f.RzDBComboBox1Exit();
    }
};

TEST_F(BankTransfers, TheListShowsTheTransfersBetweenTheDates)
{
    TfrmYh_hz1 f;
    f.show();
    EXPECT_EQ(ids(f.transfers()), QStringList{QStringLiteral("71")}); // today, this account
    f.DateTimePicker1->setDate(QDate(2016, 6, 1));
    f.BitBtn22->click();
    // With the start moved back, yesterday's 72 comes before today's 71.
    EXPECT_EQ(ids(f.transfers()), (QStringList{QStringLiteral("72"), QStringLiteral("71")}));
    f.DateTimePicker1->setDate(QDate(2016, 6, 11));
    dialogs.clear();
    f.BitBtn22->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kStartAfterEnd)});
    // The refused reload keeps the two rows loaded before.
    EXPECT_EQ(ids(f.transfers()).size(), 2);
}

TEST_F(BankTransfers, ACorrectionLooksTheDestinationUpAndLeavesTheBanksAlone)
{
    TfrmYh_hz1 f;
    f.show();
    tv::data::ClientDataSet* ds = f.transfers();
    dialogs.clear();
    f.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()); // not editing: nothing happens
    f.btnEdit->click();
    // The correction needs a row in edit mode; the checks below show only the second group box is
    // enabled.
    ASSERT_TRUE(f.Editing());
    EXPECT_TRUE(f.GroupBox2->isEnabled());
    EXPECT_FALSE(f.GroupBox1->isEnabled());
    const struct {
        const char* typed;
        const char* id;
        const char* deposit;
    } cases[] = {{"不存在的银行", "", ""}, {"工商银行", "901", "5000"}, {"x' or '1'='1", "", ""}};
    for (const auto& c : cases) {
        destination(f, QString::fromUtf8(c.typed));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("main_tree")).AsString(), QLatin1String(c.id)) << c.typed;
        // A null expand14 is mapped to an empty string so the no-match cases compare equal to
        // their empty deposit.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("expand14")).IsNull() ? QString()
                                                                         : ds->FieldByName(QStringLiteral("expand14")).AsString(),
                  QLatin1String(c.deposit))
            << c.typed;
    }
    // An unknown destination can still be saved.
    destination(f, QStringLiteral("农业银行"));
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(1500);
    f.btnSave->click();
    EXPECT_FALSE(f.Editing());
    // The save writes name, main_tree and expand12 of row 71 only; banks 901 and 902 keep 5000 and
    // 3000.
    EXPECT_EQ(value(QStringLiteral("select name from baseinfo where id=71")), QStringLiteral("农业银行"));
    EXPECT_TRUE(value(QStringLiteral("select main_tree from baseinfo where id=71")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select expand12 from baseinfo where id=71")), QStringLiteral("1500"));
    EXPECT_EQ(value(QStringLiteral("select expand12 from baseinfo where id=901")), QStringLiteral("5000"));
    EXPECT_EQ(value(QStringLiteral("select expand12 from baseinfo where id=902")), QStringLiteral("3000"));

    // Cancel takes the row back.
    f.btnEdit->click();
    ds->FieldByName(QStringLiteral("expand12")).setAsFloat(1);
    f.btnCancel->click();
    // Cancel brings back the saved 1500, not the 1 typed.
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 1500);
}

TEST_F(BankTransfers, AnAuditedTransferIsLockedAndADeleteAsksFirst)
{
    ExecSql(QStringLiteral("update baseinfo set js_man='boss' where id=71"));
    TfrmYh_hz1 f;
    // The start is set before show, so the first load holds 72 and 71, with 71 last.
    f.DateTimePicker1->setDate(QDate(2016, 6, 1));
    f.show();
    tv::data::ClientDataSet* ds = f.transfers();
    ds->Last();
    ASSERT_EQ(ds->FieldByName(QStringLiteral("id")).AsString(), QStringLiteral("71"));
    dialogs.clear();
    f.btnEdit->click();
    f.btnDel->click();
    // Edit and delete are each refused with the same text, and the row does not enter edit mode.
    EXPECT_EQ(dialogs.texts(), QStringList(2, QStringLiteral("该数据已经审核，你没有权力操作数据!")));
    EXPECT_FALSE(f.Editing());
    ds->First();
    dialogs.clear();
    // The scripted no answers the delete question for row 72, the first row.
    dialogs.no();
    f.btnDel->click();
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=72")), QStringLiteral("1"));
    dialogs.yes();
    f.btnDel->click();
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where id=72")), QStringLiteral("0"));
    // After the delete the list drops 72 without a reload.
    EXPECT_EQ(ids(ds), QStringList{QStringLiteral("71")});
    // A range without transfers.
    f.DateTimePicker1->setDate(QDate(2016, 1, 1));
    f.DateTimePicker2->setDate(QDate(2016, 1, 2));
    f.BitBtn22->click();
    dialogs.clear();
    f.btnEdit->click();
    f.btnDel->click();
    // On an empty list edit and delete each tell their own nothing-there message.
    EXPECT_EQ(dialogs.texts(), (QStringList{QString::fromUtf8(kNothingToEdit), QString::fromUtf8(kNothingToDelete)}));
}

TEST_F(BankTransfers, TheBankMenuOfTheBaseDataOpensTheList)
{
    RegisterPaymentOutForms();
    // The code picks the flag-305 page; the registration above lets its menu find the form, and
    // the registry is cleared at the end for the next test.
    FunctionCode = 305;
    TfrmBaseinfo page;
    page.FormShow();
    QString opened;
    // Whatever dialog the menu opens is recorded by class and rejected at once, so the trigger
    // returns.
    forms.expect([&](QDialog* d) {
        opened = QString::fromLatin1(d->metaObject()->className());
        d->reject();
    });
    page.N_yhhz->trigger();
    EXPECT_EQ(opened, QStringLiteral("TfrmYh_hz1"));
    tv::core::ClearFormRegistry();
}

} // namespace
