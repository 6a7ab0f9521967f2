// The base-data editor against the stand-in: keys kept unique per account,
// the defaults of new rows, building numbers, operators and their passwords
// and rights, deleting rows still in use.
#include "tests/support/ConnectedClient.h"

#include "classlib/csForm.h"
#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/DataModule_Password.h"
#include "core/FormRegistry.h"
#include "core/Session.h"
#include "core/U_Preview.h"
#include "core/ascidnum.h"
#include "platform/excel/Xlsx.h"
#include "platform/report/FrReport.h"
#include "records/basedata/BaseinfoKinds.h"
#include "records/basedata/OwnerContracts.h"
#include "records/basedata/uBaseinfo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <tuple>
#include <QComboBox>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTabWidget>
#include <QLabel>
#include <QDateEdit>

namespace {

using tvtest::child;

// A second account, in the same phone-number form that account() returns. Rows written under it
// must never count toward this account's keys, lists, logins or numbering, and several tests check
// exactly that.
const QString kOther = QStringLiteral("13900000000");

// Each test builds the editor through open(), which works through globals the form reads:
// FunctionCode chooses the page and kind, the session account fills ztname, and DM's shared
// datasets hold the lists. Several forms opened at once therefore share those datasets.
class BaseinfoEditor : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // The editor puts this code back into FunctionCode when it is destroyed. The dispatcher
        // test checks that after each form.reset() FunctionCode is 3 again.
        PrevFunctionCode = 3;
        FunctionTitle = QStringLiteral("基础资料");
    }

    // The editor opened for a function code, as the dispatcher shows it.
    std::unique_ptr<TfrmBaseinfo> open(int code)
    {
        // Must be set before construction and FormShow, since the code picks the page index, the
        // grid in Grids and the flag of the rows listed (for example 66 shows page 1 and flag-13
        // rows).
        FunctionCode = code;
        auto form = std::make_unique<TfrmBaseinfo>();
        // FormShow is called directly rather than show(), so the lists are loaded and the page
        // chosen without the widget ever being shown on screen.
        form->FormShow();
        return form;
    }

    // Types into a named control as the operator would, replacing its text.
    static void type(QWidget* form, const char* name, const QString& text)
    {
        // A failed ASSERT here leaves this helper only. The calling test goes on, with the edit's
        // old text still in place.
        auto* edit = child<QLineEdit>(form, QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled()) << name;
        // Focus, select-all and a Delete key press clear the old text through the edit's own key
        // handling, so a data-aware edit sees the same edits the keyboard would make, not a silent
        // setText.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Each character is sent as a key press with key code 0 and the character as its text.
        // QLineEdit inserts the event text, so characters without a Qt key code still arrive.
        // Empty text leaves the edit just cleared, which the password test relies on.
        for (const QChar c : text) { // key events with text: Chinese characters too
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    QString account() const { return server.phone(); }

    // The condition is appended to the SQL as given, so callers quote their own values, e.g.
    // count("id=601 and expand4='AB'").
    int count(const QString& where) const
    {
        return server.value(QStringLiteral("select count(*) from baseinfo where ") + where).toInt();
    }
    // Counts log rows by their action word in column dz. The words the tests count are the ones
    // for add, edit and delete.
    int logRows(const QString& action) const
    {
        return server.value(QStringLiteral("select count(*) from log1 where dz='") + action + QStringLiteral("'"))
            .toInt();
    }
};

// ---- keys unique within the account

TEST_F(BaseinfoEditor, KeysAreUniquePerAccountAndARefusedRowStaysInEditing)
{
    // For each function code: the flag its rows carry in baseinfo, the column holding the key, the
    // edit bound to that column, and the word placed twice into the duplicate-key message.
    const struct {
        int code;
        int flag;
        const char* column;
        const char* edit;
        const char* word;
    } kinds[] = {
        {35, 9, "code", "RzDBEdit_czy", "操作员"},     {66, 13, "code", "RzDBEdit_66", "房屋类型"},
        {81, 16, "expand4", "RzDBEdit_81", "楼栋号"},  {83, 22, "code", "RzDBEdit_83", "支出类型"},
        {305, 305, "code", "RzDBEdit_305", "收费类型"},
    };
    // The ten fixture rows take ids 90001 to 90010, so any row the editor adds gets an id above
    // all of them and cannot clash with a fixture id.
    int id = 90000; // fixture rows first: new ids follow the highest one
    for (const auto& k : kinds) {
        const QString col = QString::fromLatin1(k.column);
        // Each kind gets key K1 in this account and K2 under kOther, so the same text is taken in
        // one account and free in the other.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,%1,ztname) values(%2,%3,'K1','%4')")
                       .arg(col).arg(++id).arg(k.flag).arg(account()));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,%1,ztname) values(%2,%3,'K2','%4')")
                       .arg(col).arg(++id).arg(k.flag).arg(kOther));
    }
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.code);
        const QString col = QString::fromLatin1(k.column);
        auto form = open(k.code);
        tv::data::ClientDataSet* ds = form->Grids[k.code]->dataSet();
        // The row count before the add, so that after the save the list can be shown to be
        // reloaded with exactly one more row.
        const int listed = ds->RecordCount();

        form->btnAdd->click();
        ASSERT_TRUE(form->Editing());
        type(form.get(), k.edit, QStringLiteral("k1 ")); // case and trailing blanks do not make a key new
        // Cleared so that texts() holds only what this save shows. Exactly one message is
        // expected, so no confirmation comes before the refusal.
        dialogs.clear();
        form->btnSave->click();
        const QString word = QString::fromUtf8(k.word);
        // The message is built from the kind's word, so for code 66 both places read the
        // house-type word. Any wording change for one kind shows here.
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("此") + word + QStringLiteral("已经存在，请输入其他") + word + QStringLiteral("！")});
        EXPECT_TRUE(form->Editing());
        EXPECT_EQ(ds->State(), tv::data::DataSetState::Insert); // the typed row is kept, nothing reloaded
        // The typed value is kept as typed, lower case and trailing blank included, so the check
        // compares a normalised copy and does not rewrite the field.
        EXPECT_EQ(ds->FieldByName(col).AsString(), QStringLiteral("k1 "));

        // K2 exists only under kOther, so a key that is unique per account must be accepted here,
        // even though the same text is already in the table.
        type(form.get(), k.edit, QStringLiteral("K2")); // another account's key
        form->btnSave->click();
        EXPECT_FALSE(form->Editing());
        // Exactly one K2 row of this kind under this account: the new row went into the current
        // account and left kOther's K2 untouched.
        EXPECT_EQ(count(QStringLiteral("flag=%1 and %2='K2' and ztname='%3'").arg(k.flag).arg(col).arg(account())), 1);
        EXPECT_EQ(ds->RecordCount(), listed + 1); // reloaded after the save

        // Editing a row and keeping its own key is accepted.
        ASSERT_TRUE(ds->Locate(col, tv::data::Value(QStringLiteral("K1"))));
        // Edit and save without any change. The uniqueness check has to leave the row itself out;
        // otherwise the row's own K1 would be refused as a duplicate.
        form->btnEdit->click();
        ASSERT_TRUE(form->Editing());
        form->btnSave->click();
        EXPECT_FALSE(form->Editing());
    }
    // Five kinds, each with one successful add and one edit, give 5 and 5. The refused first save
    // of each kind wrote no log row.
    EXPECT_EQ(logRows(QStringLiteral("新增")), 5);
    EXPECT_EQ(logRows(QStringLiteral("修改")), 5);
}

// ---- the defaults of a new row

TEST_F(BaseinfoEditor, NewRowsGetTheirKindsDefaults)
{
    // Fixed at 10:30 on 2024-05-16, so the date defaults compare as text. Only code 18 stores the
    // time as well, and code 678's validity ends a year less a day later, on 2025-05-15.
    tvtest::FixedClock clock(QDateTime(QDate(2024, 5, 16), QTime(10, 30)));
    using V = std::pair<const char*, const char*>;
    // Per function code, the columns a freshly added row must already hold. The slip codes 17 and
    // 84 get the first number of an empty series, Srd0000001 and Zcd0000001. The operator code 35
    // starts with its rights off (False), and with isby32 left NULL.
    const struct {
        int code;
        std::vector<V> values; // column, AsString ("<null>" for NULL)
    } cases[] = {
        {17, {{"flag", "8"}, {"dj_h", "Srd0000001"}, {"zdb", "system"}, {"expand12", "0"}, {"expand9", "2024-05-16"}}},
        {84, {{"flag", "23"}, {"dj_h", "Zcd0000001"}, {"zdb", "system"}, {"expand12", "0"}, {"expand9", "2024-05-16"}}},
        {35, {{"flag", "9"}, {"isby2", "False"}, {"expand25", "False"}, {"isby29", "False"}, {"isby32", "<null>"},
              {"expand2", "13800000000"}}},
        {81, {{"flag", "16"}, {"expand18", "房屋出租"}, {"tp1", "小区"}}},
        {66, {{"flag", "13"}}},
        {83, {{"flag", "22"}}},
        {203, {{"flag", "114"}}},
        {305, {{"flag", "305"}}},
        {18, {{"flag", "10"}, {"zdb", "system"}, {"expand9", "2024-05-16 10:30:00"}}},
        {567, {{"flag", "567"}, {"istrue", "True"}, {"expand12", "0"}, {"expand9", "2024-05-16"}, {"expand16", "2024-05-16"}}},
        {678, {{"flag", "678"}, {"istrue", "True"}, {"expand10", "True"}, {"expand12", "0"}, {"expand9", "2024-05-16"},
               {"zjyxq", "2025-05-15"}, {"expand16", "2024-05-16"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto form = open(c.code);
        form->btnAdd->click();
        tv::data::ClientDataSet* ds = form->Grids[c.code]->dataSet();
        ASSERT_EQ(ds->State(), tv::data::DataSetState::Insert);
        // The id is given at the moment of the add, before any save, so it must already be
        // positive while the row is only being inserted.
        EXPECT_GT(ds->FieldByName(QStringLiteral("id")).AsInteger(), 0);
        // A new row is stamped with the current account at once, whatever the page.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ztname")).AsString(), account());
        for (const auto& [column, value] : c.values) {
            tv::data::Field& f = ds->FieldByName(QString::fromLatin1(column));
            // NULL is written as "<null>" so that a NULL right (isby32 for operators) is told
            // apart from False or an empty string.
            EXPECT_EQ(f.IsNull() ? QStringLiteral("<null>") : f.AsString(), QString::fromUtf8(value)) << column;
        }
        // Cancel drops the insert, so nothing reaches the server and the next code's form starts
        // from browsing.
        form->btnCancel->click();
        EXPECT_FALSE(form->Editing());
    }
}

// ---- building numbers

TEST_F(BaseinfoEditor, BuildingNumbersNeedTwoBytes)
{
    // A single Latin letter is refused while one Chinese character passes. The length is therefore
    // measured in bytes of an encoding in which that character takes at least two, not in
    // characters.
    const struct {
        const char* number;
        bool accepted;
    } cases[] = {{"A", false}, {" A ", false}, {"AB", true}, {"楼", true}, {"12", true}};
    for (const auto& c : cases)
        EXPECT_EQ(tv::records::BuildingNumberLongEnough(QString::fromUtf8(c.number).trimmed()), c.accepted) << c.number;

    auto form = open(81);
    form->btnAdd->click();
    // Through the form, the one-byte number is refused with the too-short message, and the row
    // stays in editing so it can be corrected.
    type(form.get(), "RzDBEdit_81", QStringLiteral("A"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("楼栋号太短，至少2个字节！")});
    EXPECT_TRUE(form->Editing());
    type(form.get(), "RzDBEdit_81", QStringLiteral("楼"));
    // The second edit of the building page fills code. The query below joins expand18, tp1 and
    // code with '/', so one comparison shows the two defaults kept and the typed address stored.
    type(form.get(), "RzDBEdit_81_2", QStringLiteral("东街1号"));
    form->btnSave->click();
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(server.value(QStringLiteral("select expand18||'/'||tp1||'/'||code from baseinfo where flag=16 and expand4='楼'"),
                           true),
              QStringLiteral("房屋出租/小区/东街1号"));
}

// ---- rows still in use are not deleted

TEST_F(BaseinfoEditor, RowsStillReferredToAreNotDeleted)
{
    const QString a = account();
    // 601 (AB) is referred to by house 603 through expand7, while 602 (CD) is free. Rows 604 and
    // 605 are fee types, and only 604 is used, by cb row 1.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(601,16,'AB','东街','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(602,16,'CD','西街','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,ztname) values(603,4,'AB#101','AB','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(604,305,'工行','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(605,305,'农行','%1')").arg(a));
    server.sql(QStringLiteral("insert into cb(id,fw_id,sflx_type,ztname) values(1,603,604,'%1')").arg(a));
    // Expense type 606 is used by fixed expense 607 through main_tree. House type 608 gets its
    // user only at the next statement, through house 603's expand8.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(606,22,'水电','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,ztname) values(607,567,'保洁',606,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(608,13,'单间','%1')").arg(a));
    server.sql(QStringLiteral("update baseinfo set expand8=608 where id=603"));
    // Income type 609 is used by income slip 611 through main_tree, while 610 is free.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(609,114,'停车费','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(610,114,'广告费','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,main_tree,ztname) values(611,8,609,'%1')").arg(a));

    const struct {
        int code;
        qint64 used, unused; // unused 0: no free row of that kind
        const char* message;
    } cases[] = {
        {81, 601, 602, "此地址信息已经被房屋使用，不能进行删除！"},
        {305, 604, 605, "此收费类型已经被收费记录使用，不能进行删除！"},
        {83, 606, 0, "此支出类型已经被支出记录使用，不能进行删除！"},
        {66, 608, 0, "此房屋类型已经使用，不能进行删除！"},
        {203, 609, 610, "此收入类型已经被其它收入使用，不能进行删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto form = open(c.code);
        tv::data::ClientDataSet* ds = form->Grids[c.code]->dataSet();
        // Delete works on the current row, so Locate makes the used row current first.
        ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.used)));
        dialogs.clear();
        // No answer is queued before this delete, and the one expected text is the refusal, so the
        // in-use check comes before any confirmation question.
        form->btnDel->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(count(QStringLiteral("id=%1").arg(c.used)), 1);
        if (c.unused) {
            ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.unused)));
            // A free row gets the confirmation answered yes and is then gone from the table.
            dialogs.yes();
            form->btnDel->click();
            EXPECT_EQ(count(QStringLiteral("id=%1").arg(c.unused)), 0);
        }
    }

    // A building number the houses use cannot be changed either.
    auto form = open(81);
    // DM->cdsAdd holds the building rows shown on the code-81 page, so locating 601 there makes it
    // the row edited next.
    ASSERT_TRUE(DM->cdsAdd->Locate(QStringLiteral("id"), tv::data::Value(qint64(601))));
    form->btnEdit->click();
    // Renaming AB to EF would leave house 603's expand7 pointing at a number that no longer
    // exists. The save is refused and the stored number stays AB.
    type(form.get(), "RzDBEdit_81", QStringLiteral("EF"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("此楼栋号已经被房屋使用，不能修改！")});
    EXPECT_EQ(count(QStringLiteral("id=601 and expand4='AB'")), 1);
}

// The "in use" check is asked again inside the delete's unit: a row that
// comes to refer to the kind's row while the question is shown (another desk
// saves a house of the type, a bill paid into the bank) stops the delete.
TEST_F(BaseinfoEditor, ARowReferredToWhileTheQuestionIsAskedIsNotDeleted)
{
    const QString a = account();
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(608,13,'单间','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(604,305,'工行','%1')").arg(a));
    const struct {
        int code;
        qint64 id;
        const char* meanwhile;
        const char* message;
    } cases[] = {
        {66, 608, "insert into baseinfo(id,flag,code,expand8,ztname) values(903,4,'AB#103',608,'%1')",
         "此房屋类型已经使用，不能进行删除！"},
        {305, 604, "insert into cb(id,fw_id,sflx_type,ztname) values(904,903,604,'%1')",
         "此收费类型已经被收费记录使用，不能进行删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto form = open(c.code);
        tv::data::ClientDataSet* ds = form->Grids[c.code]->dataSet();
        ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.id)));
        dialogs.clear();
        // The hook runs as each dialog is shown. On the confirmation question it inserts a row
        // referring to the kind's row, as another desk's save would do between the question and
        // the answer.
        dialogs.onShow = [&](const tv::ui::Message& m) {
            if (m.text.startsWith(QStringLiteral("是否要删除该")))
                server.sql(QString::fromUtf8(c.meanwhile).arg(a));
        };
        dialogs.yes();
        form->btnDel->click();
        // Cleared at once: the hook captures c and a by reference and must not run on later
        // dialogs.
        dialogs.onShow = nullptr;
        // Entry 0 is the question and entry 1 the refusal. The in-use check therefore runs again
        // after the yes, not only before asking.
        EXPECT_EQ(dialogs.texts().value(1), QString::fromUtf8(c.message)) << dialogs.texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("id=%1").arg(c.id)), 1);
        EXPECT_EQ(logRows(QStringLiteral("删除")), 0);
        EXPECT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.id)));   // the row is back in the list
    }
}

// ---- operators: rights and passwords

TEST_F(BaseinfoEditor, OperatorRightsReachTheSessionOfThatOperator)
{
    // Each operator column paired with the session flag the login sets from it. The chk_ checkbox
    // of the same column name toggles it on the form.
    const struct {
        const char* column;
        bool* right;
    } rights[] = {{"expand25", &CanAudit},         {"isby21", &CanCorrectCharges}, {"isby7", &CanViewJournal},
                  {"isby22", &CanForceChange},     {"isby32", &CanEditPaidBills},  {"isby29", &CanCollectRent}};
    // Every flag, so that each round can check that only the one right just granted came out true.
    bool* all[] = {&CanAudit, &CanCorrectCharges, &CanViewJournal, &CanForceChange, &CanEditPaidBills, &CanCollectRent};
    int n = 0;
    for (const auto& r : rights) {
        SCOPED_TRACE(r.column);
        // A new operator per right, op1 to op6. A new operator starts with its rights off, so one
        // click sets exactly one of them.
        const QString code = QStringLiteral("op%1").arg(++n);
        {
            // The form lives only in this block, so it is destroyed before OperatorLogin reloads
            // the session.
            auto form = open(35);
            form->btnAdd->click();
            type(form.get(), "RzDBEdit_czy", code);
            child<QCheckBox>(form.get(), QStringLiteral("chk_") + QLatin1String(r.column))->click();
            form->btnSave->click();
            ASSERT_FALSE(form->Editing());
        }
        // Each flag is preset to the opposite of the expected result, so a flag the login left
        // untouched fails the check below.
        for (bool* b : all)
            *b = !(b == r.right); // the login sets every one of them
        // An empty password logs in the operator just saved without one.
        OperatorLogin(code, QString(), account());
        for (bool* b : all)
            EXPECT_EQ(*b, b == r.right);
    }
}

TEST_F(BaseinfoEditor, OperatorPasswordsAreStoredHashedAndNeverShown)
{
    auto form = open(35);
    form->btnAdd->click();
    type(form.get(), "RzDBEdit_czy", QStringLiteral("clerk"));
    // The apostrophe makes the password fail as SQL text if it is pasted into a statement
    // unquoted, and checks that it is stored and matched as data.
    type(form.get(), "edt_pwd", QStringLiteral("pa'ss"));
    EXPECT_EQ(form->edt_pwd->echoMode(), QLineEdit::Password);
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    const QString stored = server.value(QStringLiteral("select expand1 from baseinfo where flag=9 and code='clerk'"));
    // The stored value carries the pbkdf2-sha256 prefix, not the typed text, and the library's
    // matcher accepts the original password against it.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();
    EXPECT_TRUE(tv::core::OperatorPasswordMatches(stored, QStringLiteral("pa'ss")));
    // Reselected from the list, the edit shows a non-empty mask, never the typed password.
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("clerk"))));
    EXPECT_NE(form->edt_pwd->text(), QStringLiteral("pa'ss"));
    EXPECT_FALSE(form->edt_pwd->text().isEmpty()); // a stored password shows as a mask

    // Editing the operator without touching the password keeps it; clearing it stores none.
    form->btnEdit->click();
    // Saving after only a right changed must leave expand1 exactly as stored, so the mask in the
    // edit is not taken for a new password.
    child<QCheckBox>(form.get(), QStringLiteral("chk_isby7"))->click();
    form->btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select expand1 from baseinfo where flag=9 and code='clerk'")), stored);
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("clerk"))));
    form->btnEdit->click();
    // Clearing the edit removes the password. ifnull turns a NULL into '' so that either form of
    // "none" passes the check.
    type(form.get(), "edt_pwd", QString());
    form->btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select ifnull(expand1,'') from baseinfo where flag=9 and code='clerk'"), true),
              QString());

    // The login's own row keeps its empty password when its rights are changed here.
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("system"))));
    EXPECT_TRUE(form->edt_pwd->text().isEmpty());
    form->btnEdit->click();
    child<QCheckBox>(form.get(), QStringLiteral("chk_isby7"))->click();
    form->btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select ifnull(expand1,'') from baseinfo where flag=9 and code='system'"), true),
              QString());
    // After the form is gone, logging in again as system without a password must still find
    // exactly one operator row.
    form.reset();
    OperatorLogin(QStringLiteral("system"), QString(), account());
    EXPECT_EQ(DM->cdsOpr->RecordCount(), 1);
}

// The head office edits every account's operators; an operator keeps its
// account (the login finds it by the account's name), and the head office's
// own login finds its own operator only, whatever another account's row holds.
TEST_F(BaseinfoEditor, AnOperatorEditedAtTheHeadOfficeKeepsItsAccount)
{
    // Three rows all coded system. 90001 belongs to kOther in both columns, with rights on. 90002
    // holds 总公司 in both columns, with rights off. 90003 mixes 总公司 in expand2 with kOther in
    // ztname, with rights on.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname,isby7,expand25) values"
                              "(90001,9,'system','','%1','%1',1,1),(90002,9,'system','','总公司','总公司',0,0),"
                              "(90003,9,'system','','总公司','%1',1,1)")
                   .arg(kOther));
    // Switched to the head office, whose editor lists every account's operators, so 90001 can be
    // located here.
    SetAccountName(HeadOfficeName);
    {
        auto form = open(35);
        ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("id"), tv::data::Value(qint64(90001))));
        form->btnEdit->click();
        // Saved with nothing typed: expand2 and ztname must both stay kOther, not be rewritten to
        // the account that did the editing.
        form->btnSave->click(); // nothing typed
        ASSERT_FALSE(form->Editing());
    }
    EXPECT_EQ(server.rows(QStringLiteral("select expand2,ztname from baseinfo where id=90001")),
              (QList<QStringList>{{kOther, kOther}}));

    // Both 90002 and 90003 carry 总公司 in expand2, yet only 90002 is found. CanAudit comes out false
    // from its expand25 of 0.
    OperatorLogin(QStringLiteral("system"), QString(), HeadOfficeName);
    ASSERT_EQ(DM->cdsOpr->RecordCount(), 1);
    EXPECT_EQ(DM->cdsOpr->FieldByName(QStringLiteral("id")).AsInteger(), 90002);
    EXPECT_FALSE(CanAudit);

    SetAccountName(kOther);
    // Both 90001 and 90003 carry ztname kOther, yet one row is found, and its rights give CanAudit
    // true. No single column decides the match.
    OperatorLogin(QStringLiteral("system"), QString(), kOther);
    ASSERT_EQ(DM->cdsOpr->RecordCount(), 1);
    EXPECT_TRUE(CanAudit);
}

// ---- owner contracts and fixed expenses

namespace owners {

TEST(OwnerContract, EndsAYearLessADayAfterItsStart)
{
    const struct {
        QDate start, end;
    } cases[] = {
        {QDate(2016, 3, 1), QDate(2017, 2, 28)},
        {QDate(2016, 2, 29), QDate(2017, 2, 27)},
        {QDate(2016, 1, 1), QDate(2016, 12, 31)},
        {QDate(2015, 12, 31), QDate(2016, 12, 30)},
    };
    // Traced as a year on and then a day back. 2016-03-01 goes to 2017-03-01 and then 2017-02-28.
    // 2016-02-29 goes to 2017-02-28, because 2017 has no 29 February, and then 2017-02-27.
    for (const auto& c : cases)
        EXPECT_EQ(tv::records::OwnerContractEnd(c.start), c.end) << c.start.toString().toStdString();
    // Building and room are joined with '#'. A room text that already holds '#' is taken as a full
    // code, and the building is ignored.
    EXPECT_EQ(tv::records::OwnerRoomCode(QStringLiteral("AB"), QStringLiteral("101")), QStringLiteral("AB#101"));
    EXPECT_EQ(tv::records::OwnerRoomCode(QStringLiteral("AB"), QStringLiteral("CD#205")), QStringLiteral("CD#205"));
}

} // namespace owners

class OwnerPages : public BaseinfoEditor {
protected:
    void SetUp() override
    {
        BaseinfoEditor::SetUp();
        const QString a = account();
        server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(700,16,'AB','东街','%1')").arg(a));
        // The account's building rows are loaded into cdsAdd, the list the owner page's building
        // choice reads, so "AB" can be picked there.
        OpenSql(QStringLiteral("select * from baseinfo where flag=16") + ZtAndClause, DM->cdsAdd);
    }
    void TearDown() override
    {
        // These tests register named forms by name. Clearing the registry keeps one test's dialogs
        // from being opened by the next.
        tv::core::ClearFormRegistry();
        BaseinfoEditor::TearDown();
    }
    tvtest::FixedClock clock{QDateTime(QDate(2024, 5, 16), QTime(10, 30))};
};

TEST_F(OwnerPages, RecallAndCancelEndTheRowAndKeepItsDetails)
{
    const QString a = account();
    const struct {
        int code;
        const char* end;     // "" = none
        const char* details; // after the end
    } cases[] = {
        {678, "2024-05-16", "备注"},
        {678, "2025-01-31", "备注\n原支付结束日期为：2025-01-31"},
        {678, "", "备注"},
        {567, "2024-05-16", "备注"},
        {567, "2025-01-31", "备注\n原支付结束日期为：2025-01-31"},
        {567, "", "备注"},
    };
    // Each case gets its own row, with ids 711 to 716 and codes AB#711 to AB#716.
    int id = 710;
    for (const auto& c : cases) {
        SCOPED_TRACE((QString::number(c.code) + QLatin1Char(' ') + QLatin1String(c.end)).toStdString());
        ++id;
        // An empty end goes in as SQL null, not as an empty string.
        const QString end = *c.end ? QStringLiteral("'%1'").arg(QLatin1String(c.end)) : QStringLiteral("null");
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,istrue,zjyxq,expand20,ztname) "
                                  "values(%1,%2,'AB#%1',1,%3,'备注','%4')")
                       .arg(id).arg(c.code).arg(end, a));
        auto form = open(c.code);
        tv::data::ClientDataSet* ds = form->Grids[c.code]->dataSet();
        ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(qint64(id))));
        dialogs.clear();
        dialogs.yes();
        (c.code == 678 ? form->N_yz_hs : form->N_gd_zx)->trigger();
        const QString question = c.code == 678 ? QStringLiteral("是否要注销该房源--") : QStringLiteral("是否要取消固定支付信息--");
        EXPECT_EQ(dialogs.texts(), (QStringList{question + QStringLiteral("AB#%1").arg(id), QStringLiteral("注销成功！")}));
        const auto row = server.rows(
            QStringLiteral("select istrue, substr(zjyxq,1,10), replace(expand20, char(10), '|') from baseinfo where id=%1")
                .arg(id),
            true);
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0][0], QStringLiteral("0"));
        EXPECT_EQ(row[0][1], QStringLiteral("2024-05-16"));
        EXPECT_EQ(row[0][2], QString::fromUtf8(c.details).replace(QLatin1Char('\n'), QLatin1Char('|')));
        // A recalled contract leaves the list; a cancelled expense stays in view until the next refresh.
        EXPECT_EQ(ds->Locate(QStringLiteral("id"), tv::data::Value(qint64(id))), c.code == 567);
        if (c.code == 567)
            EXPECT_FALSE(ds->FieldByName(QStringLiteral("istrue")).AsBoolean());
    }
    // Recalling and cancelling write nothing to log1, over all six cases.
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from log1")).toInt(), 0);

    // "No" changes nothing; an empty list asks nothing.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,istrue,ztname) values(730,678,'AB#730',1,'%1')").arg(a));
    auto form = open(678);
    ASSERT_TRUE(DM->cdsYz->Locate(QStringLiteral("id"), tv::data::Value(qint64(730))));
    dialogs.clear();
    dialogs.no();
    form->N_yz_hs->trigger();
    EXPECT_EQ(count(QStringLiteral("id=730 and istrue=1")), 1);
    server.sql(QStringLiteral("update baseinfo set istrue=0 where id=730"));
    form->btnRefreshClick();
    ASSERT_TRUE(DM->cdsYz->IsEmpty());
    dialogs.clear();
    form->N_yz_hs->trigger();
    form->btn_yzfk->click();
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // Three owner rows from the cases plus 730 make four. Acting on the empty list added no row.
    EXPECT_EQ(count(QStringLiteral("flag=678")), 4); // no row without id or kind appeared
}

TEST_F(OwnerPages, PaymentButtonsHandTheRowOverAndRefuseEndedRows)
{
    const QString a = account();
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand16,istrue,ztname) "
                              "values(740,678,'AB#101','张三',1500,'2024-06-01',1,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,istrue,ztname) values(741,678,'AB#102','李四',0,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,expand12,expand16,istrue,ztname) "
                              "values(742,567,'保洁',606,300,'2024-05-20',1,'%1')").arg(a));
    QStringList opened;
    // Each form is registered as an empty dialog named after it, so the capture can tell which one
    // the button opened.
    for (const char* name : {"TfrmYz_fk", "TfrmBfy_yz1", "TfrmGdzc_fk"})
        tv::core::RegisterNamedForm(QString::fromLatin1(name), [name] {
            auto* d = new QDialog;
            d->setObjectName(QString::fromLatin1(name));
            return static_cast<QWidget*>(d);
        });
    QStringList handed;
    // Records the Picked globals as they stand when the dialog is shown, then accepts it. The
    // string holds the form name, then id, name, IdNo, code, MeterNo and info.
    auto capture = [&](QDialog* d) {
        handed << d->objectName() + QLatin1Char(':') + PickedId + QLatin1Char('|') + PickedName + QLatin1Char('|')
                      + PickedIdNo + QLatin1Char('|') + PickedCode + QLatin1Char('|') + PickedMeterNo + QLatin1Char('|')
                      + PickedInfo;
        d->accept();
    };
    {
        auto form = open(678);
        // On the owner page only the owner payment button shows, and the fixed-expense one is
        // hidden.
        EXPECT_TRUE(form->btn_yzfk->isVisibleTo(form.get()));
        EXPECT_FALSE(form->btn_gdzc_fk->isVisibleTo(form.get()));
        // One capture each for btn_yzfk and btn_zc. For owner 740 they carry code AB#101, expand12
        // 1500 as MeterNo and expand16 as info.
        forms.expect(capture).expect(capture);
        form->btn_yzfk->click();
        // Cleared between the two owner hand-overs, so the empty IdNo in the second line comes
        // from the button, not from the first.
        PickedIdNo.clear();
        form->btn_zc->click();
        // A recalled contract, listed through the view of ended rows, is not paid.
        form->N_yz_wx->trigger();
        ASSERT_EQ(DM->cdsYz->RecordCount(), 1);
        dialogs.clear();
        form->btn_yzfk->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("该记录已经注销，不能付款！")});
    }
    {
        auto form = open(567);
        forms.expect(capture);
        // For a fixed expense, main_tree (606) goes into IdNo, expand12 (300) into code and
        // expand16 into info.
        form->btn_gdzc_fk->click();
    }
    EXPECT_EQ(handed, (QStringList{QStringLiteral("TfrmYz_fk:740|张三||AB#101|1500|2024-06-01"),
                                   QStringLiteral("TfrmBfy_yz1:740|张三||AB#101|1500|2024-06-01"),
                                   QStringLiteral("TfrmGdzc_fk:742|保洁|606|300|1500|2024-05-20")}));
    // Every form shown was met by a queued expectation.
    EXPECT_EQ(forms.unexpected(), 0);
}

TEST_F(OwnerPages, AnOwnerIsStoredUnderItsBuildingAndItsIdNumberFillsTheDetails)
{
    // The region table is loaded from the program directory before the ID number is typed. Of the
    // region-derived column, expand5, the test checks only that it is filled.
    LoadRegionCodes(prog.path() + QStringLiteral("regioncode.dat"));
    auto form = open(678);
    form->btnAdd->click();
    tv::data::ClientDataSet* ds = DM->cdsYz;
    // Both the combo and the bound expand7 are set to AB, so the row has its building whichever of
    // the two the save reads.
    form->cbo_yz_ld->setCurrentText(QStringLiteral("AB"));
    ds->FieldByName(QStringLiteral("expand7")).setAsString(QStringLiteral("AB"));
    type(form.get(), "edt_yz_fh", QStringLiteral("101"));
    type(form.get(), "edt_yz_name", QStringLiteral("王五"));
    // An 18-digit ID number, in the national format: digits 7 to 14 (19491231) give the birth date
    // 1949-12-31, and the even 17th digit (2) gives female.
    type(form.get(), "edt_yz_sfz", QStringLiteral("11010519491231002X"));
    form->edt_yz_sfzExit();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("expand15")).AsString(), QStringLiteral("1949-12-31"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("expand1")).AsString(), QStringLiteral("女"));
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("expand5")).AsString().isEmpty());
    // The start moved while the row is new moves the end and the next payment with it.
    ds->FieldByName(QStringLiteral("expand9")).setAsString(QStringLiteral("2016-02-29"));
    form->dtp_yz_ksExit();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("zjyxq")).AsString(), QStringLiteral("2017-02-27"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("expand16")).AsString(), QStringLiteral("2016-02-29"));
    dialogs.clear();
    form->btnSave->click();
    // The phone is checked at the save, and its refusal leaves the row in editing.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("联系电话不能为空！")});
    type(form.get(), "edt_yz_dh", QStringLiteral("13912345678"));
    type(form.get(), "edt_yz_zh", QStringLiteral("6222"));
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    // The code is built as AB#101 from building AB and room 101.
    EXPECT_EQ(count(QStringLiteral("flag=678 and code='AB#101' and name='王五'")), 1);
    // Saved again, the code stays as it is; a later start leaves the end alone on an edit.
    ASSERT_TRUE(ds->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("AB#101"))));
    form->btnEdit->click();
    // On an edit, a start of 2016-03-01 would give an end of 2017-02-28 on a new row. The stored
    // end stays 2017-02-27, and the code stays AB#101 rather than gaining a second prefix.
    ds->FieldByName(QStringLiteral("expand9")).setAsString(QStringLiteral("2016-03-01"));
    form->dtp_yz_ksExit();
    form->btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select count(*) from baseinfo where flag=678 and code='AB#101' and "
                                         "substr(zjyxq,1,10)='2017-02-27'"),
                          true),
              QStringLiteral("1"));
    // One add and one edit were logged for the owner.
    EXPECT_EQ(logRows(QStringLiteral("新增")), 1);
    EXPECT_EQ(logRows(QStringLiteral("修改")), 1);
    dialogs.clear();
    // Owners are never deleted, and the message points to ending the row instead.
    form->btnDel->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("业主资料不能删除，请点鼠标右键，设为无效业主！")});
}

TEST_F(OwnerPages, AFixedExpenseTitleIsTypedOnlyWhenItIsNew)
{
    auto form = open(567);
    form->btnAdd->click();
    type(form.get(), "edt_gd_bt", QStringLiteral("保安费"));
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    ASSERT_TRUE(DM->cdsGdzc->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("保安费"))));
    form->btnEdit->click();
    // The title of a saved fixed expense is read-only on an edit, while a new row's title can be
    // typed.
    EXPECT_TRUE(form->edt_gd_bt->isReadOnly());
    form->btnCancel->click();
    form->btnAdd->click();
    EXPECT_FALSE(form->edt_gd_bt->isReadOnly());
    form->btnCancel->click();
    dialogs.clear();
    form->btnDel->click();
    // Fixed expenses are not deleted either; the message points to marking them invalid.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("固定支出不能删除，请点鼠标右键，设为无效固定支出！")});
}

// ---- other income and expenses

TEST_F(OwnerPages, TheValidAndEndedViewsListOnlyTheirRows)
{
    const QString a = account();
    // One valid and one ended row of each kind. kOther's ended owner 755 must not appear in this
    // account's ended view.
    for (const auto& [id, flag, valid] : {std::tuple{751, 678, 1}, {752, 678, 0}, {753, 567, 1}, {754, 567, 0}})
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,istrue,ztname) values(%1,%2,'V%1',%3,'%4')")
                       .arg(id).arg(flag).arg(valid).arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,istrue,ztname) values(755,678,'V755',0,'%1')").arg(kOther));
    // Both forms share DM's datasets, cdsYz for owners and cdsGdzc for fixed expenses, so each
    // action reloads the list that the check reads.
    auto owners = open(678);
    auto fixed = open(567);
    const struct {
        QAction* action;
        tv::data::ClientDataSet* list;
        qint64 id;
    } cases[] = {{owners->N_yz_yx, DM->cdsYz, 751}, {owners->N_yz_wx, DM->cdsYz, 752},
                 {fixed->N_gd_yx, DM->cdsGdzc, 753}, {fixed->N_gd_wx, DM->cdsGdzc, 754}};
    for (const auto& c : cases) {
        c.action->trigger();
        // Exactly one row per view: the valid view excludes the ended row, the ended view the
        // valid one, and neither shows kOther's rows.
        ASSERT_EQ(c.list->RecordCount(), 1) << c.id;
        EXPECT_EQ(c.list->FieldByName(QStringLiteral("id")).AsInteger(), c.id);
    }
}

// 新增 with nothing typed, then a payment button: the payment would be for the
// stored row now current, not the one on screen, so the new row is asked
// about first (it was once dropped without a word).
TEST_F(OwnerPages, APaymentAsksBeforeItDropsANewRowNothingWasTypedInto)
{
    const QString a = account();
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,name,expand12,expand16,istrue,ztname) "
                              "values(760,678,'AB#760','张三',1500,'2024-06-01',1,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,expand12,expand16,istrue,ztname) "
                              "values(761,567,'保洁',606,300,'2024-05-20',1,'%1')").arg(a));
    for (const char* name : {"TfrmYz_fk", "TfrmBfy_yz1", "TfrmGdzc_fk"})
        tv::core::RegisterNamedForm(QString::fromLatin1(name), [name] {
            auto* d = new QDialog;
            d->setObjectName(QString::fromLatin1(name));
            return static_cast<QWidget*>(d);
        });
    const struct {
        int code;
        const char* button;
        tv::data::ClientDataSet* list;
    } cases[] = {{678, "btn_yzfk", DM->cdsYz}, {678, "btn_zc", DM->cdsYz}, {567, "btn_gdzc_fk", DM->cdsGdzc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto form = open(c.code);
        const auto shown = forms.shown().size();
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        form->btnAdd->click();
        ASSERT_EQ(c.list->State(), tv::data::DataSetState::Insert);
        // No: nothing opens, the new row stays as it was.
        dialogs.clear();
        dialogs.no();
        // Pressed with the mouse, the way an operator presses it. The "no" answer leaves both the
        // new row and the list untouched.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("数据已修改，是否放弃修改？")});
        EXPECT_EQ(forms.shown().size(), shown);
        EXPECT_EQ(c.list->State(), tv::data::DataSetState::Insert);
        // Yes: the new row goes, and the payment opens for the row then shown.
        dialogs.clear();
        dialogs.yes();
        QString paid;
        // On yes the insert is dropped, and the payment opens for the stored row then current: 760
        // on the owner page, 761 on the fixed-expense page.
        forms.expect([&](QDialog* d) {
            paid = d->objectName() + QLatin1Char(':') + PickedId;
            d->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("数据已修改，是否放弃修改？")});
        EXPECT_EQ(paid, QString::fromLatin1(c.button) == QLatin1String("btn_gdzc_fk") ? QStringLiteral("TfrmGdzc_fk:761")
                        : QString::fromLatin1(c.button) == QLatin1String("btn_zc")  ? QStringLiteral("TfrmBfy_yz1:760")
                                                                                    : QStringLiteral("TfrmYz_fk:760"));
        EXPECT_EQ(c.list->State(), tv::data::DataSetState::Browse);
    }
    // One row of each kind still: none of the abandoned new rows was saved.
    EXPECT_EQ(count(QStringLiteral("flag=678")), 1);
    EXPECT_EQ(count(QStringLiteral("flag=567")), 1);
}

// After 查看付款情况 the page reads its rows again as they were shown (the
// ended ones too) and stays on the operator's row.
TEST_F(OwnerPages, TheListOfPaymentsClosedKeepsThePageWhereItWas)
{
    const QString a = account();
    // Three ended owners and one valid, two ended fixed expenses and one valid, so the ended view
    // and the valid view give different counts.
    for (const auto& [id, flag, valid] : {std::tuple{771, 678, 0}, {772, 678, 0}, {773, 678, 0}, {774, 678, 1},
                                          {781, 567, 0}, {782, 567, 0}, {783, 567, 1}})
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,istrue,ztname) values(%1,%2,'V%1',%3,'%4')")
                       .arg(id).arg(flag).arg(valid).arg(a));
    for (const char* name : {"TfrmYz_fk1", "TfrmGdzc_fk1"})
        tv::core::RegisterNamedForm(QString::fromLatin1(name), [name] {
            auto* d = new QDialog;
            d->setObjectName(QString::fromLatin1(name));
            return static_cast<QWidget*>(d);
        });
    auto owners = open(678);
    auto fixed = open(567);
    const struct {
        QAction* ended;
        QAction* valid;
        QAction* payments;
        tv::data::ClientDataSet* list;
        qint64 id;
        int endedRows;
    } cases[] = {{owners->N_yz_wx, owners->N_yz_yx, owners->N_yz_fkqk, DM->cdsYz, 772, 3},
                 {fixed->N_gd_wx, fixed->N_gd_yx, fixed->N_gd_fkqk, DM->cdsGdzc, 782, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The ended view is shown and its middle row made current. After the payments list closes,
        // the ended rows (3 or 2) are back and the same id is current.
        c.ended->trigger();
        ASSERT_TRUE(c.list->Locate(QStringLiteral("id"), tv::data::Value(c.id)));
        const auto shown = forms.shown().size();
        forms.expect([](QDialog* d) { d->reject(); });
        c.payments->trigger();
        EXPECT_EQ(forms.shown().size(), shown + 1);
        EXPECT_EQ(c.list->RecordCount(), c.endedRows);
        EXPECT_EQ(c.list->FieldByName(QStringLiteral("id")).AsInteger(), c.id);
        // Back to the valid rows: those are read again after the list.
        c.valid->trigger();
        forms.expect([](QDialog* d) { d->reject(); });
        c.payments->trigger();
        EXPECT_EQ(c.list->RecordCount(), 1);
    }
}

class SlipPages : public BaseinfoEditor {
protected:
    void SetUp() override
    {
        BaseinfoEditor::SetUp();
        const QString a = account();
        // A bank (800), an income type (801) and an expense type (802). They are loaded into the
        // session lookups after the inserts, so the slip pages can see them.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(800,305,'工行','%1')").arg(a));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(801,114,'停车费','%1')").arg(a));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(802,22,'维修','%1')").arg(a));
        LoadSessionLookups();
    }
    tvtest::FixedClock clock{QDateTime(QDate(2024, 5, 16), QTime(10, 30))};
};

TEST_F(SlipPages, AnIncomeNeedsATypeANumberAndABankAndIsNumberedInTurn)
{
    auto form = open(17);
    // The income page shows its print button, BitBtn2, and hides BitBtn3.
    EXPECT_TRUE(form->BitBtn2->isVisibleTo(form.get()));
    EXPECT_FALSE(form->BitBtn3->isVisibleTo(form.get()));
    tv::data::ClientDataSet* ds = DM->cdsSbpc;
    form->btnAdd->click();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Srd0000001"));
    dialogs.clear();
    // Checked in turn: the type, then a numeric amount, then the bank. Each refusal shows one
    // message and keeps the row in editing.
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("收入类型不能为空！")});
    ds->FieldByName(QStringLiteral("main_tree")).setAsInteger(801);
    type(form.get(), "RzDBEdit_srje", QStringLiteral("12x"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("输入不正确，请输入数值型！")});
    type(form.get(), "RzDBEdit_srje", QStringLiteral("1250.5"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择对应银行！")});
    EXPECT_TRUE(form->Editing());
    ds->FieldByName(QStringLiteral("cw_id")).setAsInteger(800);
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    const auto row = server.rows(QStringLiteral("select dj_h,expand12,expand2,dxze,zdb from baseinfo where flag=8"));
    ASSERT_EQ(row.size(), 1);
    // The type's name is copied into expand2, and 1250.5 is written in capital Chinese numerals as
    // 1250 yuan and 5 jiao. zdb holds the operator.
    EXPECT_EQ(row[0], (QStringList{QStringLiteral("Srd0000001"), QStringLiteral("1250.5"), QStringLiteral("停车费"),
                                   QStringLiteral("壹仟贰佰伍拾元伍角"), QStringLiteral("system")}));
    EXPECT_EQ(ds->RecordCount(), 1); // this month's list, reloaded
    form->btnAdd->click();
    // The next slip goes on from the saved 0000001 to 0000002.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Srd0000002"));
    form->btnCancel->click();

    // Printing the slip: the joined row and the operator on the template.
    TFrmPreView preview;
    // The print opens one form, which is accepted. The first prepared page must carry the slip's
    // number, its type and the operator.
    forms.acceptNext();
    form->BitBtn2->click();
    auto* report = form->findChild<TfrReport*>(QStringLiteral("frReport1"));
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->preparedPages(), nullptr);
    const QString page = report->preparedPages()->pageText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Srd0000001")));
    EXPECT_TRUE(page.contains(QStringLiteral("停车费")));
    EXPECT_TRUE(page.contains(QStringLiteral("system")));
    EXPECT_EQ(forms.shown().size(), 1);
}

// 60 income slips and then one numbered by hand "Srd00000061" (the numbering
// reads its first seven digits, Srd0000006): a number the series holds is
// never offered, and a clash goes on after the series' highest number, so the
// first 保存 goes through; only a number another desk took meanwhile moves on.
TEST_F(SlipPages, AfterAHandTypedNumberTheSeriesGoesOnAfterItsHighestNumber)
{
    const QString a = account();
    // Slips Srd0000001 to Srd0000060, seven digits zero-padded, with ids 1001 to 1060, all in
    // April.
    for (int i = 1; i <= 60; ++i)
        server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,expand9,ztname) values(%1,8,'Srd%2','2024-04-01','%3')")
                       .arg(1000 + i)
                       .arg(i, 7, 10, QLatin1Char('0'))
                       .arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,expand9,ztname) values(1061,8,'Srd00000061','2024-04-01','%1')")
                   .arg(a));
    auto form = open(17);
    tv::data::ClientDataSet* ds = DM->cdsSbpc;
    const auto fill = [&] {
        ds->FieldByName(QStringLiteral("main_tree")).setAsInteger(801);
        type(form.get(), "RzDBEdit_srje", QStringLiteral("100"));
        ds->FieldByName(QStringLiteral("cw_id")).setAsInteger(800);
    };
    form->btnAdd->click();
    // The hand-typed number read as Srd0000006 would point to 7, which the series already holds.
    // The offer is the series' highest, 60, plus one.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Srd0000061"));
    fill();
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(count(QStringLiteral("flag=8 and dj_h='Srd0000061'")), 1);

    // Offered Srd0000062; another desk saves a slip under it meanwhile: this
    // one is saved under the next free number, without a word.
    form->btnAdd->click();
    ASSERT_EQ(ds->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Srd0000062"));
    // Another desk saves under the offered 62 before this save. The save goes to 63 and shows
    // nothing.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,expand9,ztname) values(1070,8,'Srd0000062','2024-04-01','%1')")
                   .arg(a));
    fill();
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(count(QStringLiteral("flag=8 and dj_h='Srd0000063'")), 1);
}

TEST_F(SlipPages, ExpenseListsFollowTheirFiltersOrTheDocumentNumber)
{
    const QString a = account();
    const struct {
        int id;
        const char* dh;
        const char* title;
        const char* date;
    } rows[] = {{810, "Zcd0000004", "水管'%_维修", "2024-05-02"},
                {811, "Zcd0000005", "换灯泡", "2023-01-10"},
                {812, "Zcd0000006", "清洁", "2024-05-10"}};
    // The title of 810 holds a quote, a percent sign and an underscore. The quote is doubled for
    // the SQL. 811 is dated in 2023, outside this month.
    for (const auto& r : rows)
        server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,name,expand9,expand12,main_tree,cw_id,ztname) "
                                  "values(%1,23,'%2','%3','%4',10,802,800,'%5')")
                       .arg(r.id)
                       .arg(QLatin1String(r.dh), QString::fromUtf8(r.title).replace(QStringLiteral("'"), QStringLiteral("''")),
                            QLatin1String(r.date), a));
    // kOther's slip shares 811's number, so the lookup by number must keep to this account.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,name,expand9,ztname) values(813,23,'Zcd0000005','别人的',"
                              "'2023-01-10','%1')").arg(kOther));
    {
        auto form = open(84);
        EXPECT_EQ(DM->cdsWh->RecordCount(), 2); // this month
        const struct {
            const char* filter;
            int rows;
        } filters[] = {{"'%_", 1}, {"%", 1}, {"_", 1}, {"'", 1}, {"\\", 0}, {"", 2}, {"清", 1}};
        for (const auto& f : filters) {
            type(form.get(), "edt_zcbt", QString::fromUtf8(f.filter));
            form->btn_zccx->click();
            EXPECT_EQ(DM->cdsWh->RecordCount(), f.rows) << f.filter;
        }
        // A new expense continues the account's own series.
        form->btnAdd->click();
        // The new number goes on from this account's highest, 0000006. kOther's rows play no part
        // in it.
        EXPECT_EQ(DM->cdsWh->FieldByName(QStringLiteral("dj_h")).AsString(), QStringLiteral("Zcd0000007"));
        form->btnCancel->click();
    }
    // Opened from the journal for one document: that one, whatever the dates.
    DocLookupMode = true;
    FunctionCode = 84;
    TfrmBaseinfo form;
    form.edt_dh->setText(QStringLiteral("Zcd0000005"));
    form.FormShow();
    ASSERT_EQ(DM->cdsWh->RecordCount(), 1);
    EXPECT_EQ(DM->cdsWh->FieldByName(QStringLiteral("id")).AsInteger(), 811);
    // A number text holding quotes and an always-true comparison finds nothing, so it is matched
    // as a literal number.
    form.edt_dh->setText(QStringLiteral("x' or '1'='1"));
    form.btn_zccx->click();
    EXPECT_EQ(DM->cdsWh->RecordCount(), 0);
}

TEST_F(SlipPages, AnAuditedSlipIsLeftToItsAuditor)
{
    // js_man holds an auditor other than the logged-in operator, so this slip counts as audited.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,dj_h,expand9,expand12,main_tree,cw_id,js_man,ztname) "
                              "values(820,8,'Srd0000009','2024-05-03',5,801,800,'boss','%1')").arg(account()));
    auto form = open(17);
    ASSERT_EQ(DM->cdsSbpc->RecordCount(), 1);
    dialogs.clear();
    form->btnEdit->click();
    form->btnDel->click();
    // Both the edit and the delete are refused with the same message. The form never enters
    // editing, and the row stays.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("该数据已经审核，你没有权力操作数据!"),
                                            QStringLiteral("该数据已经审核，你没有权力操作数据!")}));
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(count(QStringLiteral("id=820")), 1);
}

// ---- client events and not-opened marks

class EventPage : public BaseinfoEditor {
protected:
    void SetUp() override
    {
        BaseinfoEditor::SetUp();
        const QString a = account();
        server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(900,16,'AB','东街','%1')").arg(a));
        // Houses 901 to 903 with codes AB#101 to AB#103, in building AB. Only 901 has a tenant,
        // whose name holds a quote.
        for (int i = 1; i <= 3; ++i)
            server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,expand30,bm_id,ztname) "
                                      "values(%1,4,'AB#10%2','AB','AB',%2,'%3')")
                           .arg(900 + i).arg(i).arg(a));
        server.sql(QStringLiteral("insert into client_into(id,fw_id,fw_code,zkhname,istrue,ztname) "
                                  "values(1,901,'AB#101','O''Neil',1,'%1')").arg(a));
        // Today: a client event at 103 and another account's mark at its own 102.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand9,ztname) "
                                  "values(910,10,'漏水','AB#103','2024-05-16 08:00:00','%1')").arg(a));
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand9,ztname) "
                                  "values(911,10,'未开门','AB#102','2024-05-16','%1')").arg(kOther));
    }
    void TearDown() override
    {
        tv::core::ClearFormRegistry();
        BaseinfoEditor::TearDown();
    }
    // The toolbar's buttons that would show, in findChildren order. Hidden buttons left from
    // earlier builds are skipped.
    QList<QToolButton*> visibleButtons(TfrmBaseinfo* form) const
    {
        QList<QToolButton*> out;
        for (QToolButton* b : form->ToolBar1->findChildren<QToolButton*>())
            if (b->isVisibleTo(form->ToolBar1))
                out << b;
        return out;
    }
    tvtest::FixedClock clock{QDateTime(QDate(2024, 5, 16), QTime(10, 30))};
};

TEST_F(EventPage, MarkingAShopShutAndTakingTheMarkBack)
{
    auto form = open(18);
    // The mark page has no add button; marks are made from the house buttons.
    form->PageControl2->setCurrentIndex(1);
    EXPECT_FALSE(form->btnAdd->isVisibleTo(form.get()));
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
    // Clicking the building builds one button per house. Neither the client event at 103 nor
    // kOther's mark at 102 marks a button.
    form->TreeView1Click();
    QList<QToolButton*> buttons = visibleButtons(form.get());
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("btn1"));
    EXPECT_EQ(buttons[2]->text(), QStringLiteral("103"));
    for (QToolButton* b : buttons)
        EXPECT_FALSE(b->property("marked").toBool()) << b->text().toStdString(); // an event is no mark
    EXPECT_EQ(form->Panels[0]->text(), QStringLiteral("当前楼栋：AB"));
    EXPECT_EQ(form->Panels[2]->text(), QStringLiteral("未开门数：0"));

    form->HouseButtonMouseDown(buttons[0]);
    EXPECT_EQ(form->Panels[1]->text(), QStringLiteral("101"));
    dialogs.clear();
    // The mark is written for 101 with its house id, building, tenant (quote kept) and the
    // operator as zdb.
    form->N_wkm->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("处理完成！")});
    const auto mark = server.rows(QStringLiteral("select bm_id,expand1,expand30,expand2,zdb from baseinfo "
                                                 "where flag=10 and code='未开门' and ztname='%1'").arg(account()));
    ASSERT_EQ(mark.size(), 1);
    EXPECT_EQ(mark[0], (QStringList{QStringLiteral("901"), QStringLiteral("AB#101"), QStringLiteral("AB"),
                                    QStringLiteral("O'Neil"), QStringLiteral("system")}));
    buttons = visibleButtons(form.get());
    ASSERT_EQ(buttons.size(), 3);
    // The buttons are built again after the mark, so their names go on from btn4 rather than
    // reusing btn1.
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("btn4")); // fresh buttons, counted on
    EXPECT_TRUE(buttons[0]->property("marked").toBool());
    EXPECT_EQ(form->Panels[2]->text(), QStringLiteral("未开门数：1"));

    // The window takes the pressed house button's colour: red for a shut shop.
    form->HouseButtonMouseDown(buttons[0]);
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::red));

    // Taking back a mark leaves the house's client events of the day alone.
    form->HouseButtonMouseDown(buttons[2]);
    EXPECT_EQ(form->palette().color(QPalette::Window), buttons[2]->palette().color(QPalette::Button));
    form->N_qxbs->trigger();
    EXPECT_EQ(count(QStringLiteral("id=910")), 1);
    // The button list is read again, since taking back rebuilds the buttons. The marked 101 is
    // first.
    form->HouseButtonMouseDown(visibleButtons(form.get())[0]);
    dialogs.clear();
    form->N_qxbs->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("取消成功！")});
    EXPECT_EQ(count(QStringLiteral("flag=10 and code='未开门' and ztname='%1'").arg(account())), 0);
    EXPECT_EQ(form->Panels[2]->text(), QStringLiteral("未开门数：0"));

    // A fresh page with no house pressed has nothing to mark.
    auto fresh = open(18);
    dialogs.clear();
    fresh->N_wkm->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("没有要处理的数据！")});
}

TEST_F(EventPage, NotOpenedCountsPerHouseOfAPeriod)
{
    const QString a = account();
    const struct {
        int id;
        const char* room;
        const char* day;
    } marks[] = {{920, "AB#101", "2024-05-16"}, {921, "AB#101", "2024-05-16"}, {922, "AB#102", "2024-05-16"},
                 {923, "AB#102", "2024-05-15"}, {924, "AB#102", "2024-05-14"}};
    // House 101 is marked twice on the 16th, and 102 once on each of the 14th, 15th and 16th.
    for (const auto& m : marks)
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,expand9,ztname) "
                                  "values(%1,10,'未开门','%2','','%3','%4')")
                       .arg(m.id).arg(QLatin1String(m.room), QLatin1String(m.day), a));
    auto form = open(18);
    form->PageControl2->setCurrentIndex(2);
    // The period starts on the first of the fixed month. The first row is 102 with 3 marks, ahead
    // of 101 with 2.
    EXPECT_EQ(form->dtp_tj1->date(), QDate(2024, 5, 1));
    ASSERT_EQ(form->cdsTemp->RecordCount(), 2);
    EXPECT_EQ(form->cdsTemp->FieldByName(QStringLiteral("expand1")).AsString(), QStringLiteral("AB#102")); // 3 times
    EXPECT_EQ(form->cdsTemp->FieldByName(QStringLiteral("sl")).AsInteger(), 3);

    // From the 16th only, 101 has 2 and 102 has 1, so 101 now comes first.
    form->dtp_tj1->setDate(QDate(2024, 5, 16));
    form->BitBtn5->click();
    ASSERT_EQ(form->cdsTemp->RecordCount(), 2);
    EXPECT_EQ(form->cdsTemp->FieldByName(QStringLiteral("expand1")).AsString(), QStringLiteral("AB#101"));
    EXPECT_EQ(form->cdsTemp->FieldByName(QStringLiteral("sl")).AsInteger(), 2);

    type(form.get(), "Edit1", QStringLiteral("102"));
    form->BitBtn5->click();
    EXPECT_EQ(form->cdsTemp->RecordCount(), 1);
    // The room filter matches literally, and "'%" matches no room.
    type(form.get(), "Edit1", QStringLiteral("'%"));
    form->BitBtn5->click();
    EXPECT_EQ(form->cdsTemp->RecordCount(), 0);

    // A start after the end is refused with a message.
    form->dtp_tj1->setDate(QDate(2024, 5, 17));
    dialogs.clear();
    form->BitBtn5->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("开始日期不能大于结束日期！")});
}

TEST_F(EventPage, AnIncomeTakesThePickedHouseAndItsTenant)
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] { return static_cast<QWidget*>(new QDialog); });
    auto form = open(17);
    form->btnAdd->click();
    // The pick dialog sets the Picked globals and is accepted. The income row takes the house id,
    // code and building from them, and the tenant from the client_into row.
    forms.expect([](QDialog* d) {
        PickedHouseId = QStringLiteral("901");
        PickedCode = QStringLiteral("AB#101");
        PickedInfo = QStringLiteral("AB");
        d->accept();
    });
    form->btn_sel_sr->click();
    tv::data::ClientDataSet* ds = DM->cdsSbpc;
    EXPECT_EQ(ds->FieldByName(QStringLiteral("bm_id")).AsString(), QStringLiteral("901"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("code")).AsString(), QStringLiteral("AB#101"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("expand30")).AsString(), QStringLiteral("AB"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("expand3")).AsString(), QStringLiteral("O'Neil"));
    form->btnCancel->click();
}

TEST_F(EventPage, AClientEventNeedsAHouseAndStaysInTheAccountsList)
{
    tv::core::RegisterNamedForm(QStringLiteral("TfrmSel_fw"), [] {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("frmSel_fw"));
        return static_cast<QWidget*>(d);
    });
    auto form = open(18);
    const int listed = DM->cdsKhsj->RecordCount();
    form->btnAdd->click();
    type(form.get(), "edt_sj_bt", QStringLiteral("报修"));
    dialogs.clear();
    form->btnSave->click();
    // A client event with no house is refused before any save.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("请选择房号！")});
    forms.expect([](QDialog* d) {
        PickedHouseId = QStringLiteral("901");
        PickedCode = QStringLiteral("AB#101");
        PickedInfo = QStringLiteral("AB");
        d->accept();
    });
    form->btn_sel_sj->click();
    EXPECT_EQ(DM->cdsKhsj->FieldByName(QStringLiteral("expand2")).AsString(), QStringLiteral("O'Neil"));
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    EXPECT_EQ(DM->cdsKhsj->RecordCount(), listed + 1);
    const auto row = server.rows(QStringLiteral("select bm_id,expand1,expand30,expand2,zdb,ztname from baseinfo "
                                                "where flag=10 and code='报修'"));
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QStringList{QStringLiteral("901"), QStringLiteral("AB#101"), QStringLiteral("AB"),
                                   QStringLiteral("O'Neil"), QStringLiteral("system"), account()}));
    ASSERT_TRUE(DM->cdsKhsj->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("报修"))));
    dialogs.clear();
    dialogs.yes();
    form->btnDel->click();
    // The delete asks first, then removes the row and writes one delete log.
    EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("是否要删除该客户事件"));
    EXPECT_EQ(count(QStringLiteral("flag=10 and code='报修'")), 0);
    EXPECT_EQ(logRows(QStringLiteral("删除")), 1);
}

// ---- opening: codes, pages, the bank menu

TEST_F(BaseinfoEditor, EveryCodeOfTheDispatcherOpensTheEditorOnItsPage)
{
    tv::core::ClearFormRegistry();
    // Registers the editor behind every code listed below, so FunctionForm finds a form for each
    // one.
    tv::records::RegisterBaseinfoForms();
    const struct {
        int code;
        int page;
    } codes[] = {{17, 0}, {66, 1}, {81, 2}, {83, 3}, {84, 4}, {35, 5}, {203, 6}, {678, 7}, {567, 8}, {305, 9}, {18, 10},
                 {4, 5}, {16, 5}, {200, 5}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(tv::core::FunctionForm(c.code));
        // Closed before each open, so Active() reports only what this open did.
        DM->cdsOpr->Close();
        auto form = open(c.code);
        EXPECT_EQ(form->PageControl1->currentIndex(), c.page);
        // The tab bar stays hidden, so each code shows its one page only.
        EXPECT_TRUE(form->PageControl1->tabBar()->isHidden());
        EXPECT_EQ(TagOf(form->btnAdd), c.code);
        if (c.code == 4 || c.code == 16 || c.code == 200) {
            EXPECT_FALSE(DM->cdsOpr->Active()); // shown, not loaded
            form->btnAdd->click();
            form->btnEdit->click();
            EXPECT_FALSE(form->Editing());
        }
        form.reset();
        EXPECT_EQ(FunctionCode, 3); // the previous code is back
    }
    tv::core::ClearFormRegistry();
}

TEST_F(BaseinfoEditor, TheBankJournalNeedsTheRightAndStartsAYearBack)
{
    tvtest::FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(950,305,'工行','%1')").arg(account()));
    tv::core::RegisterNamedForm(QStringLiteral("TfrmStat_mx"), [] {
        auto* d = new QDialog;
        auto* start = new QDateEdit(d);
        start->setObjectName(QStringLiteral("dtStart"));
        auto* end = new QDateEdit(d);
        end->setObjectName(QStringLiteral("dtEnd"));
        auto* bank = new QComboBox(d);
        bank->setObjectName(QStringLiteral("ComboBox1"));
        bank->addItems({QString(), QStringLiteral("工行")});
        return static_cast<QWidget*>(d);
    });
    auto form = open(305);
    // Without the journal right the menu shows a message and opens no form.
    CanViewJournal = false;
    dialogs.clear();
    form->N_yhls->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("你没有查看流水帐权力，不能进行操作！")});
    CanViewJournal = true;
    QString seen;
    forms.expect([&](QDialog* d) {
        seen = d->findChild<QDateEdit*>(QStringLiteral("dtStart"))->date().toString(Qt::ISODate) + QLatin1Char(' ')
               + d->findChild<QDateEdit*>(QStringLiteral("dtEnd"))->date().toString(Qt::ISODate) + QLatin1Char(' ')
               + d->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText();
        d->accept();
    });
    form->N_yhls->trigger();
    // From 2024-02-29 a year back is 2023-02-28, since 2023 has no 29 February. The end is today,
    // and the bank is the row the list has current.
    EXPECT_EQ(seen, QStringLiteral("2023-02-28 2024-02-29 工行"));
    tv::core::ClearFormRegistry();
}

TEST_F(BaseinfoEditor, TheListExportsItsGridAndEnterMovesOn)
{
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(960,13,'两室一厅','%1')").arg(account()));
    auto form = open(66);
    form->btnExcel->click();
    tv::excel::Sheet sheet;
    // The export writes the grid to the form's export file: the caption row first, then the data.
    ASSERT_TRUE(tv::excel::readXlsxSheet(TclassForm::ExportFileName(), sheet));
    EXPECT_EQ(sheet.cell(0, 0), QStringLiteral("房屋类型"));
    EXPECT_EQ(sheet.cell(1, 0), QStringLiteral("两室一厅"));
    // Enter moves on from an edit to the next control, not to a button's press.
    form->btnAdd->click();
    QWidget* edit = form->findChild<QWidget*>(QStringLiteral("RzDBEdit_66"));
    edit->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the form while the edit has focus. Editing must go on, so Enter neither saved nor
    // cancelled the row.
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(form->Editing());
    form->btnCancel->click();
}

} // namespace
