// The base-data editor against the stand-in: keys kept unique per account,
// the defaults of new rows, building numbers, operators and their passwords
// and rights, deleting rows still in use.
#include "tests/support/ConnectedClient.h"

#include "core/DataModule.h"
#include "core/DataModule_Password.h"
#include "core/Session.h"
#include "records/BaseinfoKinds.h"
#include "records/uBaseinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using tvtest::child;

// A second account whose rows share flags and keys with the tested account, so a key taken only
// there must still be accepted.
const QString kOther = QStringLiteral("13900000000");

class BaseinfoEditor : public ConnectedClient {
protected:
    // Runs before every test: the connected client first, then the globals each editor reads when
    // shown, with FunctionCode still left to open().
    void SetUp() override
    {
        ConnectedClient::SetUp();
        PrevFunctionCode = 3;
        FunctionTitle = QStringLiteral("基础资料");
    }

    // The editor opened for a function code, as the dispatcher shows it.
    std::unique_ptr<TfrmBaseinfo> open(int code)
    {
        // Set before the form is built, so both the constructor and FormShow see the code that
        // picks the kind being edited.
        FunctionCode = code;
        auto form = std::make_unique<TfrmBaseinfo>();
        form->FormShow();
        return form;
    }

    // Types into a named control as the operator would, replacing its text.
    static void type(QWidget* form, const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(form, QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        // A disabled edit would drop the key events without error, so the control's name goes into
        // the failure message.
        ASSERT_TRUE(edit->isEnabled()) << name;
        edit->setFocus();
        // Select-all plus Delete clears the old text through the widget itself, so its change
        // signals fire just as they would for an operator.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text) { // key events with text: Chinese characters too
            // Key code 0 with the character carried in the text, which QLineEdit inserts as typed
            // text; QTest::keyClick only produces characters that map to key codes.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    // The logged-in account's phone, which is what rows store in ztname.
    QString account() const { return server.phone(); }

    int count(const QString& where) const
    {
        // The condition is pasted in as written, so callers pass complete SQL conditions with
        // their own quoting.
        return server.value(QStringLiteral("select count(*) from baseinfo where ") + where).toInt();
    }
    int logRows(const QString& action) const
    {
        // Counts log1 rows whose dz equals the action word; the first test expects one row per
        // accepted save.
        return server.value(QStringLiteral("select count(*) from log1 where dz='") + action + QStringLiteral("'"))
            .toInt();
    }
};

// ---- keys unique within the account

TEST_F(BaseinfoEditor, KeysAreUniquePerAccountAndARefusedRowStaysInEditing)
{
    // Per kind: its function code, the flag its rows carry in baseinfo, the key column, the edit
    // bound to it, and the word used in the duplicate message.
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
    // The pre-increments give ids 90001 to 90010, two per kind: K1 in this account and K2 in the
    // other.
    int id = 90000; // fixture rows first: new ids follow the highest one
    for (const auto& k : kinds) {
        const QString col = QString::fromLatin1(k.column);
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
        const int listed = ds->RecordCount();

        form->btnAdd->click();
        ASSERT_TRUE(form->Editing());
        // "k1 " differs from the existing K1 only by case and a trailing blank, yet must be
        // refused.
        type(form.get(), k.edit, QStringLiteral("k1 ")); // case and trailing blanks do not make a key new
        // Cleared so texts() holds only what this save shows; for code 66 that is
        // 此房屋类型已经存在，请输入其他房屋类型！
        dialogs.clear();
        form->btnSave->click();
        const QString word = QString::fromUtf8(k.word);
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("此") + word + QStringLiteral("已经存在，请输入其他") + word + QStringLiteral("！")});
        EXPECT_TRUE(form->Editing());
        EXPECT_EQ(ds->State(), tv::data::DataSetState::Insert); // the typed row is kept, nothing reloaded
        EXPECT_EQ(ds->FieldByName(col).AsString(), QStringLiteral("k1 "));

        // K2 exists only under kOther, so this save must succeed.
        type(form.get(), k.edit, QStringLiteral("K2")); // another account's key
        form->btnSave->click();
        EXPECT_FALSE(form->Editing());
        // Exactly one K2 row now belongs to this account; the other account's K2 is untouched.
        EXPECT_EQ(count(QStringLiteral("flag=%1 and %2='K2' and ztname='%3'").arg(k.flag).arg(col).arg(account())), 1);
        EXPECT_EQ(ds->RecordCount(), listed + 1); // reloaded after the save

        // Editing a row and keeping its own key is accepted.
        ASSERT_TRUE(ds->Locate(col, tv::data::Value(QStringLiteral("K1"))));
        // Saving K1 unchanged must not count the row as a duplicate of itself.
        form->btnEdit->click();
        ASSERT_TRUE(form->Editing());
        form->btnSave->click();
        EXPECT_FALSE(form->Editing());
    }
    // Five kinds, each with one accepted insert and one edit save; the refused saves log nothing.
    EXPECT_EQ(logRows(QStringLiteral("新增")), 5);
    EXPECT_EQ(logRows(QStringLiteral("修改")), 5);
}

// ---- the defaults of a new row

TEST_F(BaseinfoEditor, NewRowsGetTheirKindsDefaults)
{
    // Pins the clock to 2024-05-16 10:30 so the date defaults compare exactly: code 18 stores the
    // time too, and code 678's zjyxq is 2025-05-15, a year on less one day.
    tvtest::FixedClock clock(QDateTime(QDate(2024, 5, 16), QTime(10, 30)));
    using V = std::pair<const char*, const char*>;
    const struct {
        int code;
        // AsString of each column; the marker separates a NULL from an empty string.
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
        // Every kind gets a positive id and the current account in ztname when the row is added.
        EXPECT_GT(ds->FieldByName(QStringLiteral("id")).AsInteger(), 0);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ztname")).AsString(), account());
        for (const auto& [column, value] : c.values) {
            tv::data::Field& f = ds->FieldByName(QString::fromLatin1(column));
            EXPECT_EQ(f.IsNull() ? QStringLiteral("<null>") : f.AsString(), QString::fromUtf8(value)) << column;
        }
        // Cancelling drops the inserted row, so nothing is written and the next kind starts from a
        // browsing form.
        form->btnCancel->click();
        EXPECT_FALSE(form->Editing());
    }
}

// ---- building numbers

TEST_F(BaseinfoEditor, BuildingNumbersNeedTwoBytes)
{
    // 楼 is a single character yet accepted, so the limit is counted in bytes, not characters.
    const struct {
        const char* number;
        bool accepted;
    } cases[] = {{"A", false}, {" A ", false}, {"AB", true}, {"楼", true}, {"12", true}};
    for (const auto& c : cases)
        EXPECT_EQ(tv::records::BuildingNumberLongEnough(QString::fromUtf8(c.number).trimmed()), c.accepted) << c.number;

    auto form = open(81);
    form->btnAdd->click();
    type(form.get(), "RzDBEdit_81", QStringLiteral("A"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("楼栋号太短，至少2个字节！")});
    // The refused save leaves the row in editing with its text, ready to correct.
    EXPECT_TRUE(form->Editing());
    type(form.get(), "RzDBEdit_81", QStringLiteral("楼"));
    // This second edit fills the code column; the query below shows expand18 and tp1 kept the
    // defaults set when the row was added.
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
    // Building AB is referred to by house 603 through expand7; CD is referred to by nothing.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(601,16,'AB','东街','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,expand4,code,ztname) values(602,16,'CD','西街','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand7,ztname) values(603,4,'AB#101','AB','%1')").arg(a));
    // Charge type 604 is used by the cb row's sflx_type; 605 is free.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(604,305,'工行','%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(605,305,'农行','%1')").arg(a));
    server.sql(QStringLiteral("insert into cb(id,fw_id,sflx_type,ztname) values(1,603,604,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(606,22,'水电','%1')").arg(a));
    // Row 607 points at expenditure type 606 through main_tree; the house type 608 is used through
    // house 603's expand8.
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,main_tree,ztname) values(607,567,'保洁',606,'%1')").arg(a));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(608,13,'单间','%1')").arg(a));
    server.sql(QStringLiteral("update baseinfo set expand8=608 where id=603"));

    const struct {
        int code;
        // When unused is 0 the loop checks only the refusal.
        qint64 used, unused; // unused 0: no free row of that kind
        const char* message;
    } cases[] = {
        {81, 601, 602, "此地址信息已经被房屋使用，不能进行删除！"},
        {305, 604, 605, "此收费类型已经被收费记录使用，不能进行删除！"},
        {83, 606, 0, "此支出类型已经被支出记录使用，不能进行删除！"},
        {66, 608, 0, "此房屋类型已经使用，不能进行删除！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto form = open(c.code);
        tv::data::ClientDataSet* ds = form->Grids[c.code]->dataSet();
        // Moves the current row, which is the one btnDel acts on.
        ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.used)));
        dialogs.clear();
        form->btnDel->click();
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
        // The refused row is still in the table.
        EXPECT_EQ(count(QStringLiteral("id=%1").arg(c.used)), 1);
        if (c.unused) {
            ASSERT_TRUE(ds->Locate(QStringLiteral("id"), tv::data::Value(c.unused)));
            // Deleting a free row asks first; answering yes lets it go, and the count of 0 proves
            // it did.
            dialogs.yes();
            form->btnDel->click();
            EXPECT_EQ(count(QStringLiteral("id=%1").arg(c.unused)), 0);
        }
    }

    // A building number the houses use cannot be changed either.
    auto form = open(81);
    // Moves the row through the data module's dataset, which the code-81 editor edits.
    ASSERT_TRUE(DM->cdsAdd->Locate(QStringLiteral("id"), tv::data::Value(qint64(601))));
    form->btnEdit->click();
    type(form.get(), "RzDBEdit_81", QStringLiteral("EF"));
    dialogs.clear();
    form->btnSave->click();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("此楼栋号已经被房屋使用，不能修改！")});
    // The refused change left expand4 at AB.
    EXPECT_EQ(count(QStringLiteral("id=601 and expand4='AB'")), 1);
}

// ---- operators: rights and passwords

TEST_F(BaseinfoEditor, OperatorRightsReachTheSessionOfThatOperator)
{
    // Each checkbox column paired with the session flag that an operator login sets from it.
    const struct {
        const char* column;
        bool* right;
    } rights[] = {{"expand25", &CanAudit},         {"isby21", &CanCorrectCharges}, {"isby7", &CanViewJournal},
                  {"isby22", &CanForceChange},     {"isby32", &CanEditPaidBills},  {"isby29", &CanCollectRent}};
    bool* all[] = {&CanAudit, &CanCorrectCharges, &CanViewJournal, &CanForceChange, &CanEditPaidBills, &CanCollectRent};
    int n = 0;
    for (const auto& r : rights) {
        SCOPED_TRACE(r.column);
        // op1 to op6: a new operator per right, so each login reads a row with just that one right
        // checked.
        const QString code = QStringLiteral("op%1").arg(++n);
        {
            // The inner block destroys the form before the login below.
            auto form = open(35);
            form->btnAdd->click();
            type(form.get(), "RzDBEdit_czy", code);
            child<QCheckBox>(form.get(), QStringLiteral("chk_") + QLatin1String(r.column))->click();
            form->btnSave->click();
            ASSERT_FALSE(form->Editing());
        }
        for (bool* b : all)
            *b = !(b == r.right); // the login sets every one of them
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
    // The quote must survive saving and hashing intact, as the match below requires.
    type(form.get(), "edt_pwd", QStringLiteral("pa'ss"));
    EXPECT_EQ(form->edt_pwd->echoMode(), QLineEdit::Password);
    form->btnSave->click();
    ASSERT_FALSE(form->Editing());
    const QString stored = server.value(QStringLiteral("select expand1 from baseinfo where flag=9 and code='clerk'"));
    // The stored value is a tagged hash, not the typed text.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$"))) << stored.toStdString();
    EXPECT_TRUE(tv::core::OperatorPasswordMatches(stored, QStringLiteral("pa'ss")));
    // Moving to the saved row refreshes the edit from the stored value.
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("clerk"))));
    EXPECT_NE(form->edt_pwd->text(), QStringLiteral("pa'ss"));
    EXPECT_FALSE(form->edt_pwd->text().isEmpty()); // a stored password shows as a mask

    // Editing the operator without touching the password keeps it; clearing it stores none.
    form->btnEdit->click();
    // Only a right changes; the password edit still shows its mask.
    child<QCheckBox>(form.get(), QStringLiteral("chk_isby7"))->click();
    form->btnSave->click();
    // The same hash: the mask was not hashed again and stored as a new password.
    EXPECT_EQ(server.value(QStringLiteral("select expand1 from baseinfo where flag=9 and code='clerk'")), stored);
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("clerk"))));
    form->btnEdit->click();
    // An empty password field stores no password.
    type(form.get(), "edt_pwd", QString());
    form->btnSave->click();
    // ifnull turns NULL into '', so either NULL or an empty string passes.
    EXPECT_EQ(server.value(QStringLiteral("select ifnull(expand1,'') from baseinfo where flag=9 and code='clerk'"), true),
              QString());

    // The login's own row keeps its empty password when its rights are changed here.
    ASSERT_TRUE(DM->cdsOpr->Locate(QStringLiteral("code"), tv::data::Value(QStringLiteral("system"))));
    // The login's own row has no password, so no mask is shown.
    EXPECT_TRUE(form->edt_pwd->text().isEmpty());
    form->btnEdit->click();
    child<QCheckBox>(form.get(), QStringLiteral("chk_isby7"))->click();
    form->btnSave->click();
    EXPECT_EQ(server.value(QStringLiteral("select ifnull(expand1,'') from baseinfo where flag=9 and code='system'"), true),
              QString());
    // The form is destroyed before logging in again as system.
    form.reset();
    OperatorLogin(QStringLiteral("system"), QString(), account());
    EXPECT_EQ(DM->cdsOpr->RecordCount(), 1);
}

} // namespace
