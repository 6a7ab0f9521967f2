// Payments to owners and fixed expenses: the period one payment covers, and
// the save that stores the payment and moves the paid record on together.
#include "tests/support/ConnectedClient.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/UnitOfWork.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/payments/OwnerPayments.h"
#include "records/payments/uGdzc_fk.h"
#include "records/payments/uYz_fk.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using namespace tv::records;

QDate d(const char* text)
{
    // Parses only the strict yyyy-MM-dd form, so each table row below reads as a calendar date; a
    // typo gives an invalid QDate and the equality checks fail.
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// The table shows two kinds of period. A start on the 30th or 31st pays only the days to its
// month's end, at amount divided by that month's days: 3100 from 2016-03-30 is 2 × 3100/31 = 200.
// Any other start pays the whole amount up to the day before the same day next month. For
// 2015-01-29, February has no 29th, so the next date falls on 02-28.
TEST(OutgoingPaymentPeriods, OwnerPeriodsAndProRataDays)
{
    const struct {
        const char* start;
        double amount;
        const char* end;
        const char* next;
        double paid;
    } cases[] = {
        {"2016-03-15", 2000, "2016-04-14", "2016-04-15", 2000},
        {"2016-01-31", 3100, "2016-01-31", "2016-02-01", 100},
        // The 30th of a 31-day month pays two days, and so covers the 31st too.
        {"2016-03-30", 3100, "2016-03-31", "2016-04-01", 200},
        {"2016-04-30", 3000, "2016-04-30", "2016-05-01", 100},
        {"2015-01-29", 1500, "2015-02-27", "2015-02-28", 1500},
        {"2016-01-28", 1500, "2016-02-27", "2016-02-28", 1500},
        {"2016-03-31", 1000, "2016-03-31", "2016-04-01", 32},   // 32.26
        {"2016-03-30", 1000, "2016-03-31", "2016-04-01", 65},   // 64.52
        {"2016-05-31", 31, "2016-05-31", "2016-06-01", 1},       // 1 + 0.01
        {"2016-05-31", 77.5, "2016-05-31", "2016-06-01", 3},     // 2.5 + 0.01 goes up
        {"2016-12-31", 1550, "2016-12-31", "2017-01-01", 50},
    };
    // SCOPED_TRACE tags each failure with the start date, so a failing row can be told from the
    // others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const PaymentPeriod p = OwnerPaymentPeriod(d(c.start), c.amount);
        EXPECT_EQ(p.end, d(c.end));
        EXPECT_EQ(p.next, d(c.next));
        EXPECT_DOUBLE_EQ(p.amount, c.paid);
        // The next payment starts the day after this one ends: no day paid twice.
        EXPECT_EQ(p.end.addDays(1), p.next);
    }
}

TEST(OutgoingPaymentPeriods, FixedExpensesPayWholeMonthsAndTheEndDateMovesTheNext)
{
    // A fixed expense always pays the full amount. Its next date is the same day a month on,
    // clamped to the month's last day (01-31 gives 02-29 in 2016), and its end is the day before.
    const PaymentPeriod leap = FixedExpensePeriod(d("2016-01-31"), 300);
    EXPECT_EQ(leap.next, d("2016-02-29"));
    EXPECT_EQ(leap.end, d("2016-02-28"));
    EXPECT_DOUBLE_EQ(leap.amount, 300);
    const PaymentPeriod thirtieth = FixedExpensePeriod(d("2016-03-30"), 310);
    EXPECT_EQ(thirtieth.next, d("2016-04-30"));
    EXPECT_DOUBLE_EQ(thirtieth.amount, 310);
    // NextAfterEnd is the day after a given end, so it rolls over a month and a year end.
    EXPECT_EQ(NextAfterEnd(d("2016-05-20")), d("2016-05-21"));
    EXPECT_EQ(NextAfterEnd(d("2016-12-31")), d("2017-01-01"));
    // Pro-rata amounts round to the nearest whole unit: 64.516 goes up to 65 and 32.258 goes down
    // to 32. The 77.5 row above shows an exact half (2.5) going up.
    EXPECT_DOUBLE_EQ(RoundProRata(64.516), 65);
    EXPECT_DOUBLE_EQ(RoundProRata(32.258), 32);
}

TEST(OutgoingPaymentPeriods, FiltersAreQuoted)
{
    // The dates must come out as quoted yyyyMMdd literals. The single quote in the code filter
    // must be doubled, so the raw "1'0" must not appear anywhere in the text.
    const QString sql = OwnerPaymentsSql(d("2016-03-01"), d("2016-03-31"), QStringLiteral("1'0%"),
                                         QStringLiteral("a_b\\"), QStringLiteral(" and ztname='x'"));
    EXPECT_TRUE(sql.contains(QStringLiteral(">= '20160301'"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("<= '20160331'"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("1''0"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("1'0"))) << sql.toStdString();
    // A value that is not a number is rejected with SqlNumberError instead of being placed in the
    // statement.
    EXPECT_THROW(AdvanceOwnerSql(QStringLiteral("1 or 1=1"), d("2016-01-01"), d("2016-01-02"), QString()),
                 SqlNumberError);
}

// Each test starts from a connected client with one owner, one fixed expense, one bank and one
// expense category, all in the server's own account.
class OutgoingPaymentForms : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // The server's phone serves as the account name (ztname) of every seeded row, so the forms
        // see these rows as belonging to the current account.
        const QString a = server.phone();
        // An owner due on the 30th of a 31-day month, whose birth date is kept.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand15,expand16,istrue,ztname) "
                                  "values(740,678,'AB#101','张三',3100,'1980-05-07','2016-03-30',1,'%1')").arg(a));
        // The fixed expense links by main_tree to category 606 and is next due 2016-01-31 at 300
        // per month.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,expand12,expand16,istrue,ztname) "
                                  "values(742,567,'保洁','606',300,'2016-01-31',1,'%1')").arg(a));
        // There is only one bank row, which is why the forms' bank lookup is expected to hold
        // exactly one item.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand12,ztname) values(901,305,'工商银行',0,'%1')").arg(a));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(606,22,'清洁','%1')").arg(a));
        // The save stamps the operator code onto the payment row, so expand30 is expected to read
        // op1.
        OperatorCode = QStringLiteral("op1");
    }

    // Returns only the first 10 characters, so a date-time column compares as a plain yyyy-MM-dd
    // date.
    QString at(qint64 id, const char* column) const
    {
        return server.value(QStringLiteral("select %1 from baseinfo where id=%2").arg(QString::fromLatin1(column)).arg(id))
            
            .left(10);
    }
    // Counts rows of one flag across every account. This lets a test check whether a payment row
    // was written.
    int payments(int flag) const
    {
        return server.value(QStringLiteral("select count(*) from baseinfo where flag=%1").arg(flag)).toInt();
    }
    static QString fieldDate(tv::data::ClientDataSet* ds, const char* column)
    {
        return ds->FieldByName(QString::fromLatin1(column)).AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Fills the hand-over globals the way the owner picker would. The form reads them in
    // btnAddClick, so this must run first. PickedMeterNo carries the 3100 amount and PickedInfo
    // carries the due date.
    void handOverOwner()
    {
        PickedId = QStringLiteral("740");
        PickedName = QStringLiteral("张三");
        PickedCode = QStringLiteral("AB#101");
        PickedMeterNo = QStringLiteral("3100");
        PickedInfo = QStringLiteral("2016-03-30");
    }
};

TEST_F(OutgoingPaymentForms, AnOwnerPaymentIsStoredWithTheOwnersNewDatesAndTheBirthDateStays)
{
    handOverOwner();
    // Owner 740 is due on 2016-03-30 at 3100. The new payment therefore covers 03-30 to 03-31 for
    // 200, and its next date is 04-01.
    TfrmYz_fk form;
    form.btnAddClick();
    tv::data::ClientDataSet* ds = form.payments();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Ffz0000001"));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 200);
    EXPECT_EQ(fieldDate(ds, "expand15"), QStringLiteral("2016-03-30"));
    EXPECT_EQ(fieldDate(ds, "expand16"), QStringLiteral("2016-03-31"));
    EXPECT_EQ(fieldDate(ds, "www_date"), QStringLiteral("2016-04-01"));
    // The start date is fixed by the owner's due date, so its editor is disabled.
    EXPECT_FALSE(form.RzDBDate_xc->isEnabled());

    dialogs.clear();
    // With no bank chosen, the save stops at the bank message and writes nothing.
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    EXPECT_EQ(payments(999), 0);

    // Choosing the single bank is the only step the save was missing, so the next save must
    // succeed silently and accept the dialog.
    ASSERT_EQ(form.RzDBLookup_yh->count(), 1);
    form.RzDBLookup_yh->setCurrentIndex(0);
    dialogs.clear();
    form.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(payments(999), 1);
    const qint64 id = server.value(QStringLiteral("select id from baseinfo where flag=999")).toLongLong();
    // The payment row points back to the owner (expand8) and to the chosen bank (cw_id).
    EXPECT_EQ(at(id, "expand8"), QStringLiteral("740"));
    EXPECT_EQ(at(id, "cw_id"), QStringLiteral("901"));
    EXPECT_EQ(at(id, "expand30"), QStringLiteral("op1"));
    // The same save moves the owner on. The payment's end becomes the owner's www_date and its
    // next date becomes the owner's expand16. The owner's expand15 is left alone, even though on
    // the payment row that column holds the period start.
    EXPECT_EQ(at(740, "www_date"), QStringLiteral("2016-03-31"));   // last paid end
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-04-01"));   // next payment
    EXPECT_EQ(at(740, "expand15"), QStringLiteral("1980-05-07"));   // birth date kept
}

// A letter typed into the amount is neither dropped without a word nor saved:
// leaving the edit says so and the amount stays; the payment saved is that amount.
TEST_F(OutgoingPaymentForms, AnAmountWithALetterIsRefusedNotShortened)
{
    handOverOwner();
    TfrmYz_fk form;
    // The form must be shown and active so that focus changes fire the edit's leave handling, as
    // real key presses would.
    form.show();
    QApplication::setActiveWindow(&form);
    form.btnAddClick();
    tv::data::ClientDataSet* ds = form.payments();
    // Each string mixes digits with a non-numeric character. The test checks that the text is not
    // shortened to its leading digits.
    for (const char* typed : {"2o00", "2,000", "2..0", "2000x"}) {
        SCOPED_TRACE(typed);
        dialogs.clear();
        form.RzDBEdit_je->setFocus();
        form.RzDBEdit_je->selectAll();
        QTest::keyClicks(form.RzDBEdit_je, QString::fromUtf8(typed));
        EXPECT_EQ(form.RzDBEdit_je->text(), QString::fromUtf8(typed));   // every key kept as typed
        form.RzDBMemo1->setFocus();   // Tab
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
        // After the refusal the stored amount is still the 200 computed by btnAddClick. The edit
        // keeps the typed text and keeps focus, so it can be typed over.
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 200);
        EXPECT_EQ(form.RzDBEdit_je->text(), QString::fromUtf8(typed));   // kept, selected, to be typed over
        EXPECT_EQ(QApplication::focusWidget(), form.RzDBEdit_je);
    }
    form.RzDBEdit_je->selectAll();
    // Once a valid number replaces the text, the save stores that number unchanged.
    QTest::keyClicks(form.RzDBEdit_je, QStringLiteral("200"));
    form.RzDBLookup_yh->setCurrentIndex(0);
    dialogs.clear();
    form.btnSave->click();
    ASSERT_EQ(payments(999), 1);
    EXPECT_EQ(server.value(QStringLiteral("select expand12 from baseinfo where flag=999")), QStringLiteral("200"));
}

TEST_F(OutgoingPaymentForms, ARefusedPaymentLeavesTheOwnersDatesWhereTheyWere)
{
    handOverOwner();
    TfrmYz_fk form;
    form.btnAddClick();
    form.RzDBLookup_yh->setCurrentIndex(0);
    // Another row took the payment's id meanwhile: the server refuses the insert.
    const qint64 id = form.payments()->FieldByName(QStringLiteral("id")).AsInteger();
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,9,'x','other')").arg(id));
    dialogs.clear();
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(payments(999), 0);
    // The owner's next date stays 03-30, so the payment row and the owner update succeed or fail
    // together. The www_date check accepts either an empty value or a 1900 default.
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-03-30"));
    EXPECT_TRUE(at(740, "www_date").isEmpty() || at(740, "www_date").startsWith(QStringLiteral("1900")));

    // An owner that no longer exists is refused too, and no payment is stored.
    server.sql(QStringLiteral("delete from baseinfo where id=%1").arg(id));
    // With the clash gone but owner 740 deleted, the save is refused because the paid record is
    // gone, and no payment is written.
    server.sql(QStringLiteral("delete from baseinfo where id=740"));
    dialogs.clear();
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(kPaidRecordGone)});
    EXPECT_EQ(payments(999), 0);
}

TEST_F(OutgoingPaymentForms, AFixedExpensePaysAWholeMonthAndChecksTheBankFirst)
{
    // Here PickedIdNo carries the category (606) and PickedCode carries the 300 amount; the form
    // reads them under these names.
    PickedId = QStringLiteral("742");
    PickedName = QStringLiteral("保洁");
    PickedIdNo = QStringLiteral("606");
    PickedCode = QStringLiteral("300");
    PickedInfo = QStringLiteral("2016-01-31");
    TfrmGdzc_fk form;
    form.btnAddClick();
    tv::data::ClientDataSet* ds = form.payments();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Gzc0000001"));
    // On a fixed-expense payment, expand16 holds the period end and www_date holds the next date.
    EXPECT_EQ(fieldDate(ds, "expand16"), QStringLiteral("2016-02-28"));
    EXPECT_EQ(fieldDate(ds, "www_date"), QStringLiteral("2016-02-29"));
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("expand12")).AsFloat(), 300);
    // The category lookup shows the name of category 606, found through the expense's main_tree.
    EXPECT_EQ(form.RzDBLookup_lx->currentText(), QStringLiteral("清洁"));

    // The bank is checked before the dates.
    ds->FieldByName(QStringLiteral("expand15")).Clear();
    dialogs.clear();
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    form.RzDBLookup_yh->setCurrentIndex(0);
    dialogs.clear();
    form.btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请输入支出开始日期！")});
    // The start date is put back so that the only change left is the end date made below.
    ds->FieldByName(QStringLiteral("expand15")).setAsDateTime(QDateTime(d("2016-01-31"), QTime(0, 0)));

    // Leaving a changed end date moves the next date along.
    form.RzDBDate_js->setDate(d("2016-05-20"));
    // The exit handler is called directly because setDate alone does not recompute the next date.
    form.RzDBDate_jsExit();
    EXPECT_EQ(fieldDate(ds, "www_date"), QStringLiteral("2016-05-21"));

    dialogs.clear();
    form.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(payments(111), 1);
    // After the save, the expense's expand15 takes the chosen end and its expand16 takes the next
    // date. This is the end date edited above, not the one computed from the month.
    EXPECT_EQ(at(742, "expand15"), QStringLiteral("2016-05-20"));
    EXPECT_EQ(at(742, "expand16"), QStringLiteral("2016-05-21"));
}


// What each save is refused for, owner and fixed expense alike: nothing is
// written and the record keeps its dates.
TEST_F(OutgoingPaymentForms, AStalePageOrAnEndBeforeTheStartIsRefusedAndNothingMoves)
{
    // Each case names the payment kind and the record paid, plus a change made after btnAddClick
    // and before the save. It also gives the single message expected and where the record's next
    // date must end up.
    struct Case {
        const char* what;
        int flag;
        qint64 record;
        std::function<void(tv::data::ClientDataSet*)> meanwhile;
        QString refusal;
        const char* nextAfter;   // the record's next payment date after the refusal
    };
    // Moves the payment's end to a date before its start, on the form's data set only.
    const auto endBefore = [](const char* day) {
        return [day](tv::data::ClientDataSet* ds) {
            ds->FieldByName(QStringLiteral("expand16")).setAsDateTime(QDateTime(d(day), QTime(0, 0)));
        };
    };
    // Changes the record on the server behind the open form, as another page saving a payment
    // would. The save must then see that its data is stale.
    const auto paidElsewhere = [this](qint64 id, const char* next) {
        return [this, id, next](tv::data::ClientDataSet*) {
            server.sql(QStringLiteral("update baseinfo set expand16='%1' where id=%2").arg(QLatin1String(next)).arg(id));
        };
    };
    const Case cases[] = {
        {"owner paid from another page", kOwnerPaymentFlag, 740, paidElsewhere(740, "2016-04-01"),
         tv::core::StaleDataRefusal(), "2016-04-01"},
        {"owner end before start", kOwnerPaymentFlag, 740, endBefore("2016-03-01"), QString::fromUtf8(kStartAfterEnd),
         "2016-03-30"},
        {"expense paid from another page", kFixedPaymentFlag, 742, paidElsewhere(742, "2016-02-29"),
         tv::core::StaleDataRefusal(), "2016-02-29"},
        {"expense end before start", kFixedPaymentFlag, 742, endBefore("2016-01-30"), QString::fromUtf8(kStartAfterEnd),
         "2016-01-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every iteration resets both records' due dates, because the stale cases leave them
        // changed on the server.
        server.sql(QStringLiteral("update baseinfo set expand16='2016-03-30' where id=740"));
        server.sql(QStringLiteral("update baseinfo set expand16='2016-01-31' where id=742"));
        // Both forms are used through the shared TfrmPaymentOut base, which offers btnAddClick,
        // the bank lookup, payments() and btnSave.
        std::unique_ptr<TfrmPaymentOut> form;
        if (c.flag == kOwnerPaymentFlag) {
            handOverOwner();
            form = std::make_unique<TfrmYz_fk>();
        } else {
            PickedId = QStringLiteral("742");
            PickedName = QStringLiteral("保洁");
            PickedIdNo = QStringLiteral("606");
            PickedCode = QStringLiteral("300");
            PickedInfo = QStringLiteral("2016-01-31");
            form = std::make_unique<TfrmGdzc_fk>();
        }
        form->btnAddClick();
        form->RzDBLookup_yh->setCurrentIndex(0);
        // Runs after btnAddClick, so the form has already read the record's old state.
        c.meanwhile(form->payments());
        dialogs.clear();
        form->btnSave->click();
        EXPECT_EQ(dialogs.texts(), QStringList{c.refusal});
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(payments(c.flag), 0);
        // After a refused save the record's next date matches what it was just before the save:
        // the other page's date for the stale cases, the original for the end-before-start cases.
        EXPECT_EQ(at(c.record, "expand16"), QLatin1String(c.nextAfter));
    }
}

// The head office sees every account's owners and pays each in the owner's own account.
TEST_F(OutgoingPaymentForms, TheHeadOfficePaysAnOwnerInTheOwnersAccount)
{
    // The owner's account is read before switching, so the check below can compare against it.
    const QString account = server.phone();
    // Makes the session's account the head office, which is a different account from the owner's.
    SetAccountName(HeadOfficeName);
    handOverOwner();
    TfrmYz_fk form;
    form.btnAddClick();
    form.RzDBLookup_yh->setCurrentIndex(0);
    dialogs.clear();
    form.btnSave->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(payments(999), 1);
    // The payment is stored in the owner's account, not in the head office's. The owner is still
    // moved on to 04-01.
    EXPECT_EQ(server.value(QStringLiteral("select ztname from baseinfo where flag=999")), account);
    EXPECT_EQ(at(740, "expand16"), QStringLiteral("2016-04-01"));
}

} // namespace
