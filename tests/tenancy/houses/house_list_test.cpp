// 房屋信息 (function 14) on the stand-in: the list, its colours and filters,
// the editor, and the actions and prints on the selected house.
#include "tenancy/checkin/uRz.h"
#include "tenancy/houses/uFw.h"
#include "tenancy/shared/BuildingLabels.h"
#include "tenancy/shared/HouseList.h"
#include "tenancy/shared/uSel_client.h"

#include "core/DataModule.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/FrReport.h"
#include "platform/widgets/DataControls.h"
#include "platform/widgets/GridView.h"

#include "tests/support/ConnectedClient.h"
#include "tests/support/FormSteps.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using tv::data::DataSetState;
using tvtest::child;

// A stand-in for a form of another unit: it records the hand-over values it was opened with.
class FakeLinkedForm : public QDialog {
public:
    // The object name is what the forms.expect callbacks compare, such as "TfrmRz", and the four
    // children carry exactly the names the tests look up with child<> to read what the list handed
    // over: edtCheck for the house code, Edit1 and Edit2 for tenant and phone, dtStart for the
    // journal's first day.
    explicit FakeLinkedForm(const QString& name)
    {
        setObjectName(name);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edtCheck"));
        auto* e1 = new QLineEdit(this);
        e1->setObjectName(QStringLiteral("Edit1"));
        auto* e2 = new QLineEdit(this);
        e2->setObjectName(QStringLiteral("Edit2"));
        auto* d = new QDateTimeEdit(this);
        d->setObjectName(QStringLiteral("dtStart"));
    }
};

// Each test starts from four houses in two buildings, a clock fixed at nine on the 13th, and a
// form registry that holds only the house list; the helpers below read the grid row by row and
// hand fake linked forms to the registry, and TearDown undoes the global settings the tests
// change.
class HouseListForm : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // With the registry cleared, any form an action opens must be registered by the test
        // itself (registerFake or the Register* calls); otherwise the action shows the
        // dispatcher's message, as the check-in and settlement tests expect.
        tv::core::ClearFormRegistry();
        RegisterHouseListForm();
        // Every date the tests expect is counted from this fixed morning: A#101's due day, the
        // journal starting one year back, and the extension.
        clock = std::make_unique<tvtest::FixedClock>(QDateTime(QDate(2016, 3, 13), QTime(9, 0)));
        // Three grace days, written negative: A#101 paid until the 10th is due from the 13th,
        // which on this clock is today, and the colour check expects StylePink for it.
        SettleAdvanceDays = QStringLiteral("-3");
        // These names reach the grid as column captions: FeeName0 heads expand13, WaterItemName
        // gives z2 the caption 冷水单价 with 单价 appended, and DepositName1 heads yj1, as the first
        // test checks.
        FeeName0 = QStringLiteral("电视费");
        FeeName01 = QStringLiteral("物业费");
        for (QString* n : {&FeeName1, &FeeName2, &FeeName3, &FeeName4, &FeeName5, &FeeName6})
            *n = QStringLiteral("其他");
        DepositName1 = QStringLiteral("房屋押金");
        DepositName2 = QStringLiteral("门卡押金");
        WaterItemName = QStringLiteral("冷水");
        PowerItemName = QStringLiteral("电表");
        // The picture folder made by the lock test lives under this directory, as prog.path() +
        // "image_dj/…".
        ProgramDir = prog.path();

        auto make = builders();
        make.building({.number = "A"});
        make.building({.number = "B"});
        typeId = make.houseType({.name = "住宅"});
        // A#101 let, paid until the 10th: with three grace days it is due from the 13th.
        h101 = make.house({.code = "A#101", .typeId = typeId, .typeName = "住宅", .rent = 1200});
        c1 = make.client({.name = "王五", .idNo = "110101198507090027", .phone = "13900000001"});
        // Deposits 2400 and 100 add up to the 2500 the deposit print shows in capitals; firstRent
        // 1200 is the amount on the check-in receipt.
        make.tenancy({.houseId = h101, .clientId = c1, .rent = 1200, .firstRent = 1200,
                      .deposits = {2400, 100, 0, 0}, .paidUntil = "2016-03-10"});
        // A#102 let and paid ahead.
        h102 = make.house({.code = "A#102", .rent = 900});
        c2 = make.client({.name = "李四"});
        make.tenancy({.houseId = h102, .clientId = c2, .paidUntil = "2016-04-20"});
        h103 = make.house({.code = "A#103"});   // vacant, never paid
        h201 = make.house({.code = "B#201", .paidUntil = "2015-12-31"});   // vacant with an old date
        // The lookups are read only after every row above exists, so the buildings A and B are
        // known to the session when the form builds its label row.
        LoadSessionLookups();
        SettleAdvanceDays = QStringLiteral("-3");   // the account's own value was just read again
        // 14 is the list's own function code; the linked forms below run under 26, 28 or 99, and
        // the tests check that 14 is set again afterwards.
        FunctionCode = 14;
        FunctionTitle = QStringLiteral("房屋信息");
        // Made here so the print test can check that the dialog shown is this very preview.
        preview = new TFrmPreView(nullptr);
    }

    void TearDown() override
    {
        delete form;
        delete preview;
        tv::core::ClearFormRegistry();
        // The settlement hooks installed by tests capture locals such as settled and form by
        // reference; an empty hook clears them before those locals are gone and gives the next
        // test the dispatcher's message again.
        SetHouseSettlement({});
        clock.reset();
        ConnectedClient::TearDown();
    }

    // Four rows are the fixture's houses; a test that adds houses or buildings first builds TfrmFw
    // itself instead of calling this helper.
    void open()
    {
        form = new TfrmFw(nullptr);
        form->show();
        QApplication::setActiveWindow(form);   // focus changes reach the form's exits
        ASSERT_EQ(DM->cdsFw->RecordCount(), 4);
    }

    // Locate returns false when no row has the code; callers ASSERT on it so that later clicks act
    // on the intended house and not on whatever row was current.
    bool select(const QString& code)
    {
        return DM->cdsFw->Locate(QStringLiteral("code"), tv::data::Value(code));
    }

    // Scans the shown rows for the first whose column 0 reads code; "default" means the cell has
    // no style, "missing" means the code is not listed at all, so a filtered-out house never
    // passes for an unstyled one.
    QString style(const QString& code)
    {
        auto* g = form->cxGridDBTableView2;
        for (int r = 0; r < DM->cdsFw->RecordCount(); ++r)
            if (g->displayText(r, 0) == code) {
                const auto* s = g->cellStyle(r, 0);
                return s ? s->name : QStringLiteral("default");
            }
        return QStringLiteral("missing");
    }

    // Column 0 texts in display order; the count comes from the dataset, so after a filter only
    // the remaining rows are read.
    QStringList listed()
    {
        QStringList out;
        for (int r = 0; r < DM->cdsFw->RecordCount(); ++r)
            out << form->cxGridDBTableView2->displayText(r, 0);
        return out;
    }

    // The class name is captured by value so the factory still has it after this call returns;
    // each opening builds a new fake named after the class, which is what forms.expect compares.
    void registerFake(const QString& className)
    {
        tv::core::RegisterNamedForm(className, [className] { return static_cast<QWidget*>(new FakeLinkedForm(className)); });
    }

    std::unique_ptr<tvtest::FixedClock> clock;
    TFrmPreView* preview = nullptr;
    TfrmFw* form = nullptr;
    // Server ids from the builders, used to write the SQL that checks or changes single rows.
    qint64 typeId = 0, h101 = 0, h102 = 0, h103 = 0, h201 = 0, c1 = 0, c2 = 0;
};

TEST_F(HouseListForm, ListColoursFooterLabelsAndSearch)
{
    open();
    EXPECT_EQ(listed(), (QStringList{"A#101", "A#102", "A#103", "B#201"}));
    // One style per state: A#101 let and at its due day is pink, A#102 paid ahead is money green,
    // A#103 vacant and never paid gets maroon text, B#201 vacant with an old date keeps the
    // default.
    EXPECT_EQ(style("A#101"), "StylePink");
    EXPECT_EQ(style("A#102"), "StyleMoneyGreen");
    EXPECT_EQ(style("A#103"), "StyleMaroonText");
    EXPECT_EQ(style("B#201"), "default");
    auto* g = form->cxGridDBTableView2;
    // The footer counts the listed rows, 4 for the fixture.
    EXPECT_EQ(g->footerText(0), "房间数：4");
    EXPECT_EQ(g->displayText(0, 1), "王五");
    EXPECT_EQ(g->column(g->columnByField("expand13")).caption, "电视费");
    EXPECT_EQ(g->column(g->columnByField("z2")).caption, "冷水单价");
    EXPECT_EQ(g->column(g->columnByField("yj1")).caption, "房屋押金");

    // The label row: "全部楼栋" then the buildings; a click filters and becomes the listing mode.
    EXPECT_NE(form->Panel_ld->label("Lab_all"), nullptr);
    // Building labels are named by position from 0: Lab_1 is the second building, B, while Lab_all
    // stands for all of them.
    ASSERT_NE(form->Panel_ld->label("Lab_1"), nullptr);
    EXPECT_EQ(form->Panel_ld->label("Lab_1")->text(), "B");
    QTest::mouseClick(form->Panel_ld->label("Lab_1"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{"B#201"});
    EXPECT_EQ(form->ListMode, tv::tenancy::kModeBuilding);
    EXPECT_EQ(form->ListBuilding, "B");
    form->Panel_ld->click("全部楼栋");
    EXPECT_EQ(listed().size(), 4);

    // The vacant button lists only the houses with no tenant and sets the listing mode to "1".
    child<QPushButton>(form, "btnVacant")->click();
    EXPECT_EQ(listed(), (QStringList{"A#103", "B#201"}));
    EXPECT_EQ(form->ListMode, "1");

    // Quick search: the tenant narrows the code search; a tenant nobody has is dropped.
    form->Edit1->setText("A#");
    form->Edit3->setText("李");
    child<QPushButton>(form, "btnQuery")->click();
    EXPECT_EQ(listed(), QStringList{"A#102"});
    // No tenant contains 赵, so the tenant text is dropped and the code filter alone applies:
    // A#101, A#102, A#103.
    form->Edit3->setText("赵");
    form->btnQuery->click();
    EXPECT_EQ(listed(), (QStringList{"A#101", "A#102", "A#103"}));
    // A quote, the LIKE wildcards % and _ and a backslash must match literally: no code contains
    // them, so each search lists nothing, and none may raise an error message.
    for (const char* typed : {"'", "%", "\\", "_"}) {
        form->Edit3->clear();
        form->Edit1->setText(QString::fromLatin1(typed));
        form->btnQuery->click();
        EXPECT_TRUE(listed().isEmpty()) << typed;
    }
    // Any quick search sets the listing mode to "0", whatever mode was active before.
    EXPECT_EQ(form->ListMode, "0");
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The code drop-down lists every code containing the typed text.
    form->Edit1->clear();
    // "10" occurs in A#101, A#102 and A#103 but not in B#201 (2, 0, 1), hence three entries.
    QTest::keyClicks(form->Edit1, "10");
    EXPECT_EQ(form->ResultList_fh->count(), 3);
}

// Buildings labelled like the listing modes stay buildings when an action
// refills the list.
// The form asks for its list as it is built; a form shown later than that
// lists the rows as they are when it is shown, tenants and labels too.
TEST_F(HouseListForm, AFormShownLaterListsTheRowsOfItsShowing)
{
    // The building, house and tenancy are written after the form is built, and pending events run
    // first, so a list fetched at construction and not at showing would miss C#301 and its tenant
    // 赵六.
    form = new TfrmFw(nullptr);
    auto make = builders();
    make.building({.number = "C"});
    const qint64 h = make.house({.code = "C#301"});
    make.tenancy({.houseId = h, .clientId = make.client({.name = "赵六"}), .paidUntil = "2016-04-20"});
    QCoreApplication::processEvents();
    form->show();
    EXPECT_EQ(listed(), (QStringList{"A#101", "A#102", "A#103", "B#201", "C#301"}));
    auto* g = form->cxGridDBTableView2;
    EXPECT_EQ(g->displayText(4, 1), "赵六");
    // The label row is rebuilt too: 全部楼栋 plus three buildings makes four labels.
    EXPECT_EQ(form->Panel_ld->labels().size(), 4);   // 全部楼栋, A, B, C
}

TEST_F(HouseListForm, ABuildingLabelledLikeAModeIsRefilledAsThatBuilding)
{
    auto make = builders();
    // Buildings named "0" and "1" share their text with the search and vacant listing modes of the
    // first test; each gets one house so the list shows which filter is in force.
    for (const char* b : {"0", "1", "3"}) {
        make.building({.number = b});
        make.house({.code = QStringLiteral("%1#101").arg(QLatin1String(b))});
    }
    form = new TfrmFw(nullptr);
    form->show();
    for (const char* b : {"0", "1", "3"}) {
        form->BuildingFilter(QString::fromLatin1(b));
        const QStringList only{QStringLiteral("%1#101").arg(QLatin1String(b))};
        ASSERT_EQ(listed(), only) << b;
        // An empty argument asks for the current listing to be kept; it must still be the building
        // filter, not the mode that shares the building's name.
        form->RefillAndReturn(QString());
        EXPECT_EQ(listed(), only) << b;
    }
}

TEST_F(HouseListForm, LabelRowWrapsOntoThreeLines)
{
    TBuildingLabels row;
    // A 200 by 60 row with 30 buildings plus 全部楼栋 cannot hold one line, so the labels wrap.
    row.resize(200, 60);
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("楼%1").arg(i);
    row.setBuildings(many);
    EXPECT_EQ(row.label("Lab_all")->geometry().topLeft(), QPoint(17, 3));
    QSet<int> tops;
    for (QLabel* l : row.labels())
        tops << l->y();
    // Exact tops: 17 between the first and second lines and 19 between the second and third, so
    // any change of label height or spacing shows here; the last building, Lab_29, ends on the
    // third line.
    EXPECT_EQ(tops, (QSet<int>{3, 20, 39}));
    EXPECT_EQ(row.label("Lab_29")->y(), 39);
}

TEST_F(HouseListForm, NewHouseCodeRulesAndDuplicate)
{
    open();
    // 新增 puts the dataset in Insert, enables only the editor group and locks the grid, the other
    // group and N4 until the record is saved or cancelled; expand30 starts as 管理处.
    form->btnAdd->click();
    ASSERT_EQ(DM->cdsFw->State(), DataSetState::Insert);
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    EXPECT_FALSE(form->GroupBox11->isEnabled());
    EXPECT_FALSE(form->cxGridDBTableView2->isEnabled());
    EXPECT_FALSE(form->N4->isEnabled());
    EXPECT_EQ(DM->cdsFw->FieldByName("expand30").AsString(), "管理处");

    // Area "0" is refused first, however it is written.
    for (const char* area : {"0", "0.0", "00"}) {
        dialogs.clear();
        form->edt_mj->setText(QString::fromLatin1(area));
        form->btnSave->click();
        // Exactly one message is expected, so the still empty code must not raise a second refusal
        // alongside the area one.
        EXPECT_EQ(dialogs.texts(), QStringList{"请填写房屋面积！"}) << area;
    }
    form->edt_mj->setText("0");

    // Only the number part is typed; the stored code is built from the building and this part, so
    // 105 in building A is saved as A#105 with expand23 = 105.
    QTest::keyClicks(form->code4, "101");
    form->edt_mj->setFocus();
    QTest::keyClicks(form->edt_mj, "35");
    form->lcb_fwlx->setCurrentIndex(form->lcb_fwlx->findText("住宅"));
    form->lcb_ld->setFocus();
    form->lcb_ld->setCurrentIndex(form->lcb_ld->findText("A"));
    form->edt_mj->setFocus();   // leaving the building box copies its number
    EXPECT_EQ(DM->cdsFw->FieldByName("expand30").AsString(), "A");
    // A#101 already exists, so the save is refused and the record stays in Insert with 保存 still
    // enabled, letting the user correct the code.
    form->btnSave->click();
    EXPECT_EQ(dialogs.last().text, "此房屋信息已经存在，请输入其他房屋信息！");
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Insert);
    EXPECT_TRUE(form->btnSave->isEnabled());

    form->code4->selectAll();
    QTest::keyClicks(form->code4, "105");
    form->btnSave->click();
    ASSERT_EQ(DM->cdsFw->State(), DataSetState::Browse);
    // The saved house is read back straight from the server rows, not from the form's dataset.
    const auto row = server.rows("select code,expand23,bm_id,id,expand30,fwlx,mj from baseinfo where flag=4 and code='A#105'");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][1], "105");
    EXPECT_EQ(row[0][2], row[0][3]);   // a new house goes to the end of the display order
    EXPECT_EQ(row[0][4], "A");
    EXPECT_EQ(row[0][5], "住宅");
    // Each new house writes one log1 row whose action is 新增.
    EXPECT_EQ(server.value("select dz from log1 where fw_code='A#105'"), "新增");
    // After saving, the controls switch back: the action and grid are enabled again and the editor
    // group is locked.
    EXPECT_TRUE(form->N4->isEnabled());
    EXPECT_FALSE(form->GroupBox2->isEnabled());
    EXPECT_TRUE(form->cxGridDBTableView2->isEnabled());
}

TEST_F(HouseListForm, EditAndDeleteRefusals)
{
    open();
    // A let house keeps its code: tenancies and bills find it by the code.
    ASSERT_TRUE(select("A#101"));
    form->btnEdit->click();
    ASSERT_EQ(DM->cdsFw->State(), DataSetState::Edit);
    // Retyping a let house's code is refused with a message naming it let; the record stays in
    // Edit, and 取消 leaves the server code unchanged.
    form->code4->selectAll();
    QTest::keyClicks(form->code4, "A#199");
    form->btnSave->click();
    EXPECT_TRUE(dialogs.last().text.contains("已出租"));
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Edit);
    form->btnCancel->click();
    EXPECT_EQ(server.value(QStringLiteral("select code from baseinfo where id=%1").arg(h101)), "A#101");

    // Deletion of a let house is refused too; the message asks for a check-out first.
    form->btnDelete->click();
    EXPECT_EQ(dialogs.last().text, "该房屋已经租出，不能删除，请先进行退房处理，再进行删除！");

    // A house locked by another operator is neither edited nor deleted.
    server.sql(QStringLiteral("update baseinfo set js_man='other' where id=%1").arg(h103));
    form->btnAllClick();
    ASSERT_TRUE(select("A#103"));
    form->btnEdit->click();
    // Editing and deleting share this refusal, and the dataset stays in Browse.
    EXPECT_EQ(dialogs.last().text, "该数据已经审核，你没有权力操作数据!");
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Browse);
    form->btnDelete->click();
    EXPECT_EQ(dialogs.last().text, "该数据已经审核，你没有权力操作数据!");

    // A vacant open house goes after the confirmation.
    ASSERT_TRUE(select("B#201"));
    // Answers the next confirmation with yes; the question text is checked after the click, and
    // the row count then shows the house gone.
    dialogs.yes();
    form->btnDelete->click();
    EXPECT_EQ(dialogs.last().text, "是否要删除该房屋信息");
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where id=%1").arg(h201)), "0");
}

// The house editor's rent and fees: a letter typed is not dropped without a
// word; leaving says so, the amount stays, and 保存 stores the amount kept.
TEST_F(HouseListForm, AnAmountWithALetterIsRefusedNotShortened)
{
    open();
    ASSERT_TRUE(select("B#201"));
    const QString rentBefore = DM->cdsFw->FieldByName(QStringLiteral("myzj")).AsString();
    form->btnEdit->click();
    ASSERT_EQ(DM->cdsFw->State(), DataSetState::Edit);
    // The rent box and the first fee box, each checked against its own bound field.
    for (tv::widgets::DBNumberEdit* e : {form->edt_myzj, form->feeEdits[0]}) {
        const QString field = e->DataField();
        const QString before = DM->cdsFw->FieldByName(field).AsString();
        // Each entry has a character a plain number does not: a letter o, a thousands comma, a
        // second point; none may be shortened to 200, 2000 or 2.0.
        for (const char* typed : {"2o00", "2,000", "2..0"}) {
            SCOPED_TRACE(field.toStdString() + " " + typed);
            dialogs.clear();
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromUtf8(typed));
            EXPECT_EQ(e->text(), QString::fromUtf8(typed));
            form->edt_mj->setFocus();   // Tab
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
            // The bound field keeps its earlier value after the refusal, and the box keeps the
            // typed text.
            EXPECT_EQ(DM->cdsFw->FieldByName(field).AsString(), before);
        }
    }
    form->btnSave->click();
    // Saving after the refusals stores the rent as it was before editing, not a shortened amount.
    EXPECT_EQ(server.value(QStringLiteral("select myzj from baseinfo where id=%1").arg(h201)), rentBefore);
}

TEST_F(HouseListForm, CheckInAndCheckOutHandOverAndReturn)
{
    open();
    ASSERT_TRUE(select("A#101"));
    // The check-in button refuses a let house and the check-out button a vacant one, each message
    // naming the house code.
    form->BitBtn3->click();
    EXPECT_EQ(dialogs.last().text, "A#101房号已出租，请核对！");
    ASSERT_TRUE(select("A#103"));
    form->BitBtn6->click();
    EXPECT_EQ(dialogs.last().text, "A#103房号还没出租，请核对！");

    // Not built yet: the dispatcher's message.
    form->BitBtn3->click();
    EXPECT_EQ(dialogs.last().text, "没有该功能，请于供应商联系！");

    registerFake("TfrmRz");
    form->btnVacantClick();
    ASSERT_TRUE(select("A#103"));
    // dxze and expand30 are changed on the server and the vacant list is fetched again, so the
    // form row carries N3 and A for the hand-over.
    server.sql(QStringLiteral("update baseinfo set dxze='N3',expand30='A' where id=%1").arg(h103));
    form->btnVacantClick();
    ASSERT_TRUE(select("A#103"));
    // A foreign code before the click; afterwards it reads 14, so the list sets its own code again
    // rather than restoring the one it found.
    FunctionCode = 99;
    // The check-in form gets the house through the Picked globals: id, code, dxze and the building
    // number from expand30 as PickedInfo.
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "TfrmRz");
        EXPECT_EQ(PickedHouseId, QString::number(h103));
        EXPECT_EQ(PickedCode, "A#103");
        EXPECT_EQ(PickedDxze, "N3");
        EXPECT_EQ(PickedInfo, "A");
        // The check-in happens meanwhile.
        server.sql(QStringLiteral("update baseinfo set zjyxq='2016-04-01' where id=%1").arg(h103));
        d->accept();
    });
    form->BitBtn3->click();
    EXPECT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(FunctionCode, 14);
    EXPECT_EQ(DM->cdsFw->FieldByName("code").AsString(), "A#103");   // back on the same house
    // The list is refetched after the dialog closes, so the expiry written during the check-in
    // shows on the same row.
    EXPECT_EQ(DM->cdsFw->FieldByName("zjyxq").AsString(), "2016-04-01");

    registerFake("TfrmSfTf");
    // The list is still in vacant mode, where A#102 is not shown, so all houses are listed before
    // locating it.
    form->btnAllClick();
    ASSERT_TRUE(select("A#102"));
    forms.expect([&](QDialog* d) {
        EXPECT_EQ(PickedHouseId, QString::number(h102));
        d->accept();
    });
    form->BitBtn6->click();
    // The shown count adds up across the test: the check-in fake, then this check-out fake.
    EXPECT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(DM->cdsFw->FieldByName("code").AsString(), "A#102");
}

TEST_F(HouseListForm, CheckInFromTheListWithATenantAddedInThePicker)
{
    // The forms as the program registers them.
    RegisterCheckInForm();
    RegisterPickerForms();
    DefaultSettleDay = QStringLiteral("10");
    // One flag=305 row named 工行 is written and read into DM->cdsSflx with ZtAndClause, so the
    // check-in form's bank box has an entry; its id 9701 must then appear as sflx_type on the
    // tenancy row.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(9701,305,'工行','%1')").arg(server.phone()));
    OpenSql(QStringLiteral("select id,code,expand12,expand13 from baseinfo where flag=305") + ZtAndClause, DM->cdsSflx);
    open();
    ASSERT_TRUE(select("A#103"));

    forms.expect([&](QDialog* d) {
        auto* rz = qobject_cast<TfrmRz*>(d);
        ASSERT_TRUE(rz);
        EXPECT_EQ(rz->windowTitle(), "客户入住登记");
        EXPECT_EQ(rz->RzDBText1->text(), "A#103");
        // The picker opens inside the check-in dialog, so its handler is queued from within,
        // before btnSel is clicked; it adds the new client 赵六.
        forms.expect(
            [](QDialog* picker) { tvtest::AddClientInPicker(picker, QStringLiteral("赵六"), "13900000006"); });
        rz->btnSel->click();
        EXPECT_EQ(rz->RzDBText2->text(), "赵六");
        rz->cbxBank->setCurrentIndex(rz->cbxBank->findText(QStringLiteral("工行")));
        rz->btnOk->click();
        // On failure the messages collected so far are printed, which tells why the check-in did
        // not accept.
        EXPECT_EQ(rz->result(), QDialog::Accepted) << dialogs.texts().join('|').toStdString();
    });
    form->BitBtn3->click();

    // Two dialogs in order: the check-in form and then TfrmSel_client, and no dialog was shown
    // without a handler.
    ASSERT_EQ(forms.shown().size(), 2);
    EXPECT_EQ(forms.shown()[1].className, "TfrmSel_client");
    EXPECT_EQ(forms.unexpected(), 0);
    const QString client = server.value("select id from baseinfo where flag=2 and name='赵六'");
    // Exactly one active tenancy row links the house, the new client and the bank id.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from client_into where istrue=1 and fw_id=%1 and kh_id=%2 "
                                          "and sflx_type=9701")
                               .arg(h103)
                               .arg(client)),
              "1");
    // The house is marked let on the server, and the refetched list row shows the same flag as
    // true.
    EXPECT_EQ(server.value(QStringLiteral("select expand10 from baseinfo where id=%1").arg(h103)), "1");
    // Back in the list on the house, now let.
    EXPECT_EQ(DM->cdsFw->FieldByName("code").AsString(), "A#103");
    EXPECT_TRUE(DM->cdsFw->FieldByName("expand10").AsBoolean());
}

TEST_F(HouseListForm, MenuActionsRefusalsAndInputs)
{
    open();
    ASSERT_TRUE(select("A#103"));
    // On a vacant house both the back-payment and the tenant-edit actions are refused, each with
    // its own message.
    form->N2->trigger();
    EXPECT_EQ(dialogs.last().text, "A#103房号还没出租，不能补交费用，请核对！");
    form->N1->trigger();
    EXPECT_EQ(dialogs.last().text, "该房号还没有入住的租户，不能修改租户资料！");

    // With the right switched off the action stops at the permission message before anything is
    // opened.
    CanViewJournal = false;
    form->N9->trigger();
    EXPECT_EQ(dialogs.last().text, "你没有查看流水帐权力，不能进行操作！");
    CanCorrectCharges = false;
    form->N11->trigger();
    EXPECT_EQ(dialogs.last().text, "你没有收费纠正权力，不能进行操作！");

    // The journal opens one year back on the house and its tenant.
    CanViewJournal = true;
    registerFake("TfrmStat_mx");
    ASSERT_TRUE(select("A#101"));
    forms.expect([&](QDialog* d) {
        // dtStart is one year before the fixed clock; the code, tenant name and phone are filled
        // into the fake's boxes.
        EXPECT_EQ(child<QDateTimeEdit>(d, "dtStart")->date(), QDate(2015, 3, 13));
        EXPECT_EQ(child<QLineEdit>(d, "edtCheck")->text(), "A#101");
        EXPECT_EQ(child<QLineEdit>(d, "Edit1")->text(), "王五");
        EXPECT_EQ(child<QLineEdit>(d, "Edit2")->text(), server.phone());
        d->accept();
    });
    form->N9->trigger();

    // The contract correction runs as function 26 and leaves 14 behind.
    CanCorrectCharges = true;
    registerFake("TfrmRz1");
    forms.expect([&](QDialog* d) {
        // While the correction form is open the code is 26; once it closes the list is back on 14
        // and has kept the room code in SettleRoomCode.
        EXPECT_EQ(FunctionCode, 26);
        EXPECT_EQ(child<QLineEdit>(d, "edtCheck")->text(), "A#101");
        d->accept();
    });
    form->N11->trigger();
    EXPECT_EQ(FunctionCode, 14);
    EXPECT_EQ(form->SettleRoomCode, "A#101");
    EXPECT_EQ(forms.shown().size(), 2);

    // Settlement waits for its form: the dispatcher's message until it is plugged in.
    form->N_sf->trigger();
    EXPECT_EQ(dialogs.last().text, "没有该功能，请于供应商联系！");
    bool settled = false;
    // The hook is handed a site whose wait member is the form's Panel_wait; settled turns true
    // only if it is that panel.
    SetHouseSettlement([&](const HouseSettlementSite& list) { settled = list.wait == form->Panel_wait; });
    form->N_sf->trigger();
    EXPECT_TRUE(settled);
}

// The settlement runs under its own function code; the list gets its own
// back whether the settlement saved, was cancelled or was refused, so that
// 新增 and 编辑 still switch the list's controls.
TEST_F(HouseListForm, ASettlementGivesTheFunctionCodeBackHoweverItEnds)
{
    open();
    ASSERT_TRUE(select("A#101"));
    // The cancelled run goes first, so the last message can only come from the run that threw; its
    // exception text is shown as is.
    for (bool refused : {false, true}) {
        SetHouseSettlement([refused](const HouseSettlementSite&) {
            FunctionCode = 28;
            if (refused)
                throw std::runtime_error("服务器拒绝保存");
        });
        form->N_sf->trigger();
        EXPECT_EQ(FunctionCode, 14) << refused;
    }
    EXPECT_EQ(dialogs.last().text, "服务器拒绝保存");
    form->btnAdd->click();
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    EXPECT_TRUE(form->btnSave->isEnabled());
    form->btnCancel->click();
    EXPECT_EQ(DM->cdsFw->State(), DataSetState::Browse);
}

TEST_F(HouseListForm, ExtensionOnceWithLog)
{
    open();
    ASSERT_TRUE(select("A#103"));
    // Extension is refused for a vacant house.
    form->N4->trigger();
    EXPECT_EQ(dialogs.last().text, "该房号是空房，不能延期处理！");

    // The expiry is set to the 2nd and the list refetched so the form holds the new date.
    server.sql(QStringLiteral("update baseinfo set zjyxq='2016-03-02' where id=%1").arg(h101));
    form->btnAllClick();
    ASSERT_TRUE(select("A#101"));
    // Answering no shows the question and writes nothing: the server date stays on the 2nd.
    dialogs.no();
    form->N4->trigger();
    EXPECT_EQ(dialogs.last().text, "是否要延期房号：A#101");
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(h101)),
              "2016-03-02");
    dialogs.yes();
    form->N4->trigger();
    // Yes moves the expiry three days, from the 2nd to the 5th, keeps the row selected and writes
    // one 修改 log row.
    EXPECT_EQ(dialogs.last().text, "处理完毕！");
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(h101)),
              "2016-03-05");
    EXPECT_EQ(DM->cdsFw->FieldByName("code").AsString(), "A#101");
    EXPECT_EQ(server.value("select count(*) from log1 where fw_code='A#101' and dz='修改'"), "1");
    // The second extension of the same house is refused as already done once.
    form->N4->trigger();
    EXPECT_EQ(dialogs.last().text, "该房号已经延期过一次，不能再延期！");

    // Locked by someone else: not extended.
    server.sql(QStringLiteral("update baseinfo set js_man='other',zjyxq='2016-03-06' where id=%1").arg(h101));
    form->btnAllClick();
    ASSERT_TRUE(select("A#101"));
    form->N4->trigger();
    // The locked house gets the lock refusal and is not extended.
    EXPECT_EQ(dialogs.last().text, "该数据已经审核，你没有权力操作数据!");

    // The house went meanwhile: neither the date nor the log row is written.
    server.sql(QStringLiteral("update baseinfo set js_man='',zjyxq='2016-03-07' where id=%1").arg(h101));
    form->btnAllClick();
    ASSERT_TRUE(select("A#101"));
    // The server row is moved to another flag after the list was fetched, so the form still shows
    // the house while the server no longer has it as one.
    server.sql(QStringLiteral("update baseinfo set flag=44 where id=%1").arg(h101));
    dialogs.yes();
    form->N4->trigger();
    EXPECT_EQ(dialogs.last().text, "A#101房号已不存在，不能延期处理！");
    // Both writes are skipped: the log still holds one 修改 row and the date stays on the 7th.
    EXPECT_EQ(server.value("select count(*) from log1 where fw_code='A#101' and dz='修改'"), "1");
    EXPECT_EQ(server.value(QStringLiteral("select convert(char(10),zjyxq,120) from baseinfo where id=%1").arg(h101)),
              "2016-03-07");
}

TEST_F(HouseListForm, LockLeavesNoPhotoAndPicturesFolder)
{
    CanAudit = true;
    // A photo path left over from elsewhere must neither be stored as the house's dj_dir nor
    // cleared by the lock.
    PhotoPath = QStringLiteral("/photos/other.jpg");
    open();
    ASSERT_TRUE(select("A#103"));
    form->N5->trigger();
    EXPECT_EQ(dialogs.last().text, "审核成功！");
    const auto row = server.rows(QStringLiteral("select js_man,isnull(dj_dir,'') from baseinfo where id=%1").arg(h103));
    ASSERT_EQ(row.size(), 1);
    // The lock records the operator system in js_man.
    EXPECT_EQ(row[0][0], "system");
    EXPECT_EQ(row[0].value(1), "");
    EXPECT_EQ(PhotoPath, "/photos/other.jpg");

    // Records the folders handed to the desktop instead of opening them; openSucceeds decides what
    // each open reports.
    tvtest::DesktopRecorder desktop;
    QDir(prog.path() + "image_dj").removeRecursively(); // a fresh program folder may have none
    form->N19->trigger();
    // The folder is image_dj, then the account's folder name from PictureFolderName, then the
    // house code; it is made and handed to the desktop once.
    const QString folder = prog.path() + "image_dj/" + tv::tenancy::PictureFolderName(ZtName) + "/A#103";
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], folder);
    // A folder the desktop cannot open is told, not passed over.
    desktop.openSucceeds = false;
    dialogs.clear();
    form->N19->trigger();
    // Exactly one message: the folder that could not be opened plus the reason, no silent return.
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith("不能打开该房号的图片文件夹：")) << dialogs.last().text.toStdString();
    EXPECT_TRUE(dialogs.last().text.contains("本机没有设置打开文件夹的程序")) << dialogs.last().text.toStdString();

    // A folder that cannot be made (a file named image_dj in the way) is
    // told as such; nothing is handed to the desktop.
    QDir(prog.path() + "image_dj").removeRecursively();
    QFile inTheWay(prog.path() + "image_dj");
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    desktop.opened.clear();
    dialogs.clear();
    form->N19->trigger();
    // The message gives the wanted folder, then on a new line the cleaned path of the file in the
    // way, both with native separators.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("不能建立该房号的图片文件夹：") + QDir::toNativeSeparators(folder)
                                           + QStringLiteral("\n") + QDir::toNativeSeparators(QDir::cleanPath(prog.path() + "image_dj"))
                                           + QStringLiteral(" 是一个文件，不是文件夹")});
    EXPECT_TRUE(desktop.opened.isEmpty());
    // The blocking file is removed so it does not remain for the tests that follow.
    QFile::remove(prog.path() + "image_dj");
}

TEST_F(HouseListForm, PrintsWithAmountsInCapitals)
{
    open();
    ASSERT_TRUE(select("A#103"));
    // On a vacant house each print is refused with its own text, and no preview opens.
    form->btnPrint_rzsj->click();
    EXPECT_EQ(dialogs.last().text, "没有需要打印的信息！");
    form->btnPrint_yjd->click();
    EXPECT_EQ(dialogs.last().text, "没有数据打印");
    form->btnPrint_ht->click();
    EXPECT_EQ(dialogs.last().text, "该房号还没入住，不能打印合同！");

    ASSERT_TRUE(select("A#101"));
    // The handler runs while the click shows the preview, so text is filled before it is returned;
    // it joins the text of every prepared page, and rejecting closes the preview.
    auto shownText = [&](QPushButton* button) {
        QString text;
        forms.expect([&](QDialog* d) {
            EXPECT_EQ(d, preview);
            const auto pages = form->frReport2->preparedPages();
            if (pages)
                for (int i = 0; i < pages->count(); ++i)
                    text += pages->pageText(i);
            d->reject();
        });
        button->click();
        return text;
    };
    // Deposits 2400 + 100; received at check-in 1200 + 2500 - 2500.
    const QString yajin = shownText(form->btnPrint_yjd);
    // 2400 + 100 in capital numerals is 贰仟伍佰元, and the receipt shows the first rent 1200 as 壹仟贰佰元
    // together with the 电视费 line.
    EXPECT_TRUE(yajin.contains("贰仟伍佰元")) << yajin.toStdString();
    const QString receipt = shownText(form->btnPrint_rzsj);
    EXPECT_TRUE(receipt.contains("壹仟贰佰元")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("电视费：")) << receipt.toStdString();
    const QString contract = shownText(form->btnPrint_ht);
    EXPECT_TRUE(contract.contains("A#101")) << contract.toStdString();
    EXPECT_TRUE(contract.contains("王五")) << contract.toStdString();
    // One preview per print, three in all, each checked to be the fixture's preview.
    EXPECT_EQ(forms.shown().size(), 3);
}

} // namespace
