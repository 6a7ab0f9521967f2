// The client and house pickers on the stand-in: what they hand over, the
// client quick-add and the rented-only mode.
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/uSel_client.h"
#include "tenancy/shared/uSel_fw.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
#include "core/Session.h"
#include "core/ascidnum.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include "tests/support/ConnectedClient.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using tvtest::child;

// Before each test this builds two buildings, three houses and four clients, lets h101 (paid until
// 2016-03-10) and h201 to c1, then clears h201's paid-until date and loads the session lookups.
class Pickers : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // The clock is fixed at 2016-03-13; the quick-add test expects this date stored on the new
        // client.
        clock = std::make_unique<tvtest::FixedClock>(QDate(2016, 3, 13));
        auto make = builders();
        make.building({.number = "A"});
        make.building({.number = "B"});
        h101 = make.house({.code = "A#101", .meter = "000012345678", .internalCode = "N1", .advance = 12.5});
        h102 = make.house({.code = "A#102"});
        h201 = make.house({.code = "B#201"});
        c1 = make.client({.name = "王五", .idNo = "110101198001010011", .phone = "13900000001"});
        make.client({.name = "a'b"});
        make.client({.name = "c%d"});
        make.client({.name = "e\\f"});
        make.tenancy({.houseId = h101, .clientId = c1, .paidUntil = "2016-03-10"});
        make.tenancy({.houseId = h201, .clientId = c1});
        // A let house without a paid-until date.
        server.sql(QStringLiteral("update baseinfo set zjyxq=NULL where id=%1").arg(h201));
        LoadSessionLookups();
    }
    void TearDown() override
    {
        clock.reset();
        // HousePickMode is global state shared with the picker, so it is reset here in case a test
        // stops before the picker resets it.
        HousePickMode = 0;
        ConnectedClient::TearDown();
    }

    // Opens a picker as its openers do; the handler acts in it.
    template <class Form>
    void pick(tvtest::ModalForms::Handler handler)
    {
        // The handler is registered before the form is shown because ShowFormModal blocks until
        // the handler closes the dialog; afterwards exactly one form must have been shown and none
        // without a handler.
        forms.expect(std::move(handler));
        GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new Form(nullptr)); });
        ASSERT_EQ(forms.shown().size(), 1);
        ASSERT_EQ(forms.unexpected(), 0);
    }

    // Reads each row's cell text for the named field, in row order.
    static QStringList column(tv::data::ClientDataSet* ds, const char* field)
    {
        QStringList out;
        for (int r = 0; r < ds->RecordCount(); ++r)
            out << ds->cellText(r, ds->FieldIndex(QString::fromLatin1(field)));
        return out;
    }

    std::unique_ptr<tvtest::FixedClock> clock;
    qint64 h101 = 0, h102 = 0, h201 = 0, c1 = 0;
};

TEST_F(Pickers, ClientCancelHandsNothingOverAndSearchTexts)
{
    // Preset values show that cancelling clears PickedId while PickedName keeps its old value.
    PickedId = QStringLiteral("77");
    PickedName = QStringLiteral("before");
    pick<TfrmSel_client>([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_client*>(d);
        EXPECT_EQ(f->windowTitle(), "客户选择窗体");
        EXPECT_EQ(f->cdsClient->RecordCount(), 4);
        EXPECT_EQ(f->cxGridDBTableView1->displayText(0, 1), "B#201");   // the client's house
        // Quote, percent and backslash each find only the client whose name holds that character,
        // and "_" finds none because no name contains an underscore.
        for (const auto& [typed, expected] : std::vector<std::pair<QString, QString>>{
                 {"'", "a'b"}, {"%", "c%d"}, {"\\", "e\\f"}, {"_", ""}}) {
            f->Edit1->setText(typed);
            f->btnQuery->click();
            EXPECT_EQ(column(f->cdsClient, "name").join(","), expected) << typed.toStdString();
        }
        // Show all brings back the four clients made in SetUp.
        f->btnAll->click();
        EXPECT_EQ(f->cdsClient->RecordCount(), 4);
        d->reject();
    });
    EXPECT_TRUE(PickedId.isEmpty());
    EXPECT_EQ(PickedName, "before");   // the others keep their values
}

TEST_F(Pickers, ClientChosenFromTheList)
{
    pick<TfrmSel_client>([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_client*>(d);
        // Locate makes 王五 the current row, and select hands over that row's id, name, phone and ID
        // number.
        ASSERT_TRUE(f->cdsClient->Locate("name", tv::data::Value(QStringLiteral("王五"))));
        f->btnSelect->click();
    });
    EXPECT_EQ(PickedId, QString::number(c1));
    EXPECT_EQ(PickedName, "王五");
    EXPECT_EQ(PickedPhone, "13900000001");
    EXPECT_EQ(PickedIdNo, "110101198001010011");
}

TEST_F(Pickers, ClientQuickAddCreatesAndChooses)
{
    const QString body = QStringLiteral("11010119850709002");
    // The 17-digit body gets its check digit from IdCheckDigit, called with '0' in the check
    // position, and ParseIdNumber must accept the result before the dialog opens.
    const QString idNo = body + IdCheckDigit(body + QLatin1Char('0'));
    TIDNumInfo check;
    ASSERT_TRUE(ParseIdNumber(idNo, check));
    pick<TfrmSel_client>([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_client*>(d);
        // Making the form the active window lets setFocus take effect, which the leave-the-ID-box
        // filling depends on.
        QApplication::setActiveWindow(f);
        f->btnAdd->click();
        // Add mode enables the entry group and disables the grid and the plain select button.
        EXPECT_TRUE(f->GroupBox2->isEnabled());
        EXPECT_FALSE(f->cxGridDBTableView1->isEnabled());
        EXPECT_FALSE(f->btnSelect->isEnabled());
        f->btnSaveSelect->click();
        // Saving with an empty name shows this message and keeps the form open.
        EXPECT_EQ(dialogs.last().text, "客户名称必须输入");

        f->edt_name->setFocus();
        // The name is inserted one character at a time, as typed, so the quote and the space go
        // through the edit box.
        for (const QChar c : QStringLiteral("O'Neil 李"))
            f->edt_name->insert(QString(c));   // as typed
        f->edt_sfzh->setFocus();
        QTest::keyClicks(f->edt_sfzh, idNo);
        f->edt_phone->setFocus();   // leaving the ID box fills birth date and sex
        // The birth date and the sex are filled from the ID number when focus leaves its box.
        EXPECT_EQ(f->dt_birth->date(), QDate(1985, 7, 9));
        EXPECT_EQ(f->cmb_sex->currentText(), "女");
        QTest::keyClicks(f->edt_phone, "139'1");
        f->btnSaveSelect->click();
    });
    ASSERT_FALSE(PickedId.isEmpty());
    EXPECT_EQ(PickedName, "O'Neil 李");
    EXPECT_EQ(PickedPhone, "139'1");
    EXPECT_EQ(PickedIdNo, idNo);
    // The stored row is checked column by column: the typed name, phone and ID details, istrue 1,
    // flag 2, expand8 1, a code equal to the new id, and expand15 set to the fixed clock's date.
    const auto row = server.rows(
        "select name,expand1,convert(char(10),expand9,120),expand4,istrue,flag,expand8,code,convert(char(10),expand15,120) "
        "from baseinfo where id=" + PickedId);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QStringList{"O'Neil 李", "女", "1985-07-09", "139'1", "1", "2", "1", PickedId, "2016-03-13"}));
    // Saving the quick-added client writes no rows to log1.
    EXPECT_EQ(server.value("select count(*) from log1"), "0");

    // The new client is listed the next time.
    forms.expect([&](QDialog* d) {
        // A fifth client is listed on the next opening.
        EXPECT_EQ(static_cast<TfrmSel_client*>(d)->cdsClient->RecordCount(), 5);
        d->reject();
    });
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSel_client(nullptr)); });
    EXPECT_EQ(forms.shown().size(), 2);
}

// A quick add left with Esc after something was typed asks first: 否 keeps
// the typed client, 是 closes; nothing reaches the server or is handed over.
TEST_F(Pickers, ClientQuickAddLeftWithEscAsksAndHandsNothingOver)
{
    // Clients are counted by flag=2, the flag the quick add stores, so any row added by mistake
    // would change the count.
    const QString clients = server.value("select count(*) from baseinfo where flag=2");
    pick<TfrmSel_client>([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_client*>(d);
        QApplication::setActiveWindow(f);
        f->btnAdd->click();
        f->edt_name->setFocus();
        QTest::keyClicks(f->edt_name, "Zhao");
        // The answer 否 is queued before Esc, so the form stays open with "Zhao" still typed; the
        // later 是 closes it.
        dialogs.no();
        QTest::keyClick(f->edt_name, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->GroupBox2->isEnabled());
        EXPECT_EQ(f->edt_name->text(), "Zhao");
        dialogs.yes();
        QTest::keyClick(f->edt_name, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    });
    // The confirmation was asked once for each Esc.
    EXPECT_EQ(dialogs.texts().count("数据已修改，是否放弃修改？"), 2);
    EXPECT_TRUE(PickedId.isEmpty());
    EXPECT_EQ(server.value("select count(*) from baseinfo where flag=2"), clients);
}

TEST_F(Pickers, HouseRentedOnlyModeAndHandOver)
{
    // Rented-only mode; the preset PickedHouseId shows that opening the picker clears it.
    HousePickMode = 1;
    PickedHouseId = QStringLiteral("9");
    pick<TfrmSel_fw>([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_fw*>(d);
        EXPECT_TRUE(PickedHouseId.isEmpty());
        // Only the let houses appear, including B#201, which has no paid-until date.
        EXPECT_EQ(column(f->cdsFw, "code"), (QStringList{"A#101", "B#201"}));
        f->Edit1->setText("A#");
        f->btnQuery->click();
        EXPECT_EQ(column(f->cdsFw, "code"), QStringList{"A#101"});
        f->Edit1->clear();
        f->Edit3->setText("赵");   // nobody: the client condition is dropped
        f->btnQuery->click();
        EXPECT_EQ(column(f->cdsFw, "code"), (QStringList{"A#101", "B#201"}));
        // "'%" matches no client either, so the condition is dropped and both let houses are
        // listed again.
        f->Edit3->setText("'%");
        f->btnQuery->click();
        EXPECT_EQ(column(f->cdsFw, "code"), (QStringList{"A#101", "B#201"}));
        // A building lists its vacant houses too.
        f->Panel_ld->click("A");
        // Choosing building A lists the vacant A#102 beside A#101 even in rented-only mode.
        EXPECT_EQ(column(f->cdsFw, "code"), (QStringList{"A#101", "A#102"}));
        f->btnAll->click();
        // After show all, column 4 of the first row shows the tenant's name.
        EXPECT_EQ(f->cxGridDBTableView1->displayText(0, 4), "王五");
        ASSERT_TRUE(f->cdsFw->Locate("code", tv::data::Value(QStringLiteral("A#101"))));
        f->btnSelect->click();
    });
    // The picker resets HousePickMode to 0 after a pick, which is why the next opening lists all
    // three houses.
    EXPECT_EQ(HousePickMode, 0);
    EXPECT_EQ(PickedHouseId, QString::number(h101));
    EXPECT_EQ(PickedCode, "A#101");
    EXPECT_EQ(PickedInfo, "A");
    EXPECT_EQ(PickedMeterNo, "000012345678");
    EXPECT_EQ(PickedDxze, "N1");
    // The paid-until date and the advance amount 12.5 are handed over, the latter as text.
    EXPECT_EQ(PickedPaidUntil.date(), QDate(2016, 3, 10));
    EXPECT_EQ(PickedYskye, "12.5");

    forms.expect([&](QDialog* d) {
        auto* f = static_cast<TfrmSel_fw*>(d);
        EXPECT_EQ(f->cdsFw->RecordCount(), 3);   // all houses again
        ASSERT_TRUE(f->cdsFw->Locate("code", tv::data::Value(QStringLiteral("B#201"))));
        f->btnSelect->click();
    });
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSel_fw(nullptr)); });
    EXPECT_EQ(PickedHouseId, QString::number(h201));
    EXPECT_FALSE(PickedPaidUntil.isValid());   // no paid-until date

    HousePickMode = 1;
    // Going back without choosing still clears PickedHouseId and resets the mode.
    forms.expect([](QDialog* d) { tvtest::child<QPushButton>(d, "btnBack")->click(); });
    GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSel_fw(nullptr)); });
    EXPECT_TRUE(PickedHouseId.isEmpty());
    EXPECT_EQ(HousePickMode, 0);
}

} // namespace
