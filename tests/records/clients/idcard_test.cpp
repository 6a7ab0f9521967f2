// The ID-card windows against the card-reader simulator and the stand-in: a
// read fills a new client, a failed read leaves nothing of the previous person,
// the same card twice offers the client already made, the blacklist verdict.
#include "tests/records/RecordsTestBase.h"

#include "core/DataModule.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/FormRunner.h"
#include "records/clients/IdCardClient.h"
#include "records/clients/uClient.h"
#include "records/clients/u_sfz.h"
#include "records/clients/u_sfz_sb.h"
#include "tests/sim/idcard/IdCardSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <dlfcn.h>

namespace {

// Fixture for the card windows: each test loads the reader simulator itself, resets it and keeps
// its set and log entry points, while fields.ini names the same library under sfz_lib so the
// windows under test read the cards the test places.
class CardTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        FunctionTitle = QStringLiteral("客户资料录入");
        // The ls and db names are written alongside sfz_lib because fields.ini is replaced whole.
        prog.write(QStringLiteral("fields.ini"),
                   QStringLiteral("[Ffield]\nls=水费\ndb=电费\nsfz_lib=%1\n").arg(QStringLiteral(TVSIM_IDCARD_LIB)).toUtf8());
        // Called before the simulator is opened, in TearDown, and again in the no-reader test
        // after fields.ini changes; that test relies on it to make the next window read sfz_lib
        // afresh.
        tv::records::ResetIdCardLibrary();
        sim_ = dlopen(TVSIM_IDCARD_LIB, RTLD_NOW | RTLD_LOCAL);
        // On a failed load the test stops here; sim_ stays null and TearDown skips dlclose.
        ASSERT_NE(sim_, nullptr);
        // Clears whatever an earlier test left in the simulator before any key is set.
        reinterpret_cast<tvsim_idcard_reset_fn>(dlsym(sim_, "tvsim_idcard_reset"))();
        set_ = reinterpret_cast<tvsim_idcard_set_fn>(dlsym(sim_, "tvsim_idcard_set"));
        log_ = reinterpret_cast<tvsim_idcard_log_fn>(dlsym(sim_, "tvsim_idcard_log"));
        set("photo_dir", ProgramDir);
    }
    // The steps of SetUp in reverse order: the program's library state is reset before the test's
    // own handle is closed, and the base fixture comes last.
    void TearDown() override
    {
        tv::records::ResetIdCardLibrary();
        if (sim_)
            dlclose(sim_);
        RecordsTest::TearDown();
    }
    // The UTF-8 buffer is a temporary, so its pointer is valid only during the call into the
    // simulator.
    void set(const char* key, const QString& v) { set_(key, v.toUtf8().constData()); }
    // The simulator's call log as text; tests count or match entries such as "CloseComm
    // InitComm(1001)" in it.
    QString log() const { return QString::fromUtf8(log_()); }
    // Sets every field a read shows; birth is given as 19900507 and the window shows it as
    // 1990-05-07.
    void placeCard(const QString& name, const QString& id, const QString& address = QStringLiteral("广东省深圳市南山区科技园"))
    {
        set("name", name);
        set("sex", QStringLiteral("男"));
        set("nation", QStringLiteral("汉"));
        set("birth", QStringLiteral("19900507"));
        set("address", address);
        set("id", id);
        set("issuer", QStringLiteral("深圳市公安局"));
    }
    // The tests below treat a cleared name and raw record as no card on the reader.
    void removeCard()
    {
        set("name", QString());
        set("raw", QString());
    }
    // Text of the QLabel with that object name, found through tvtest::child.
    static QString label(QWidget* form, const char* name) { return tvtest::child<QLabel>(form, QString::fromLatin1(name))->text(); }

    void* sim_ = nullptr;
    tvsim_idcard_set_fn set_ = nullptr;
    tvsim_idcard_log_fn log_ = nullptr;
};

TEST_F(CardTest, ACardReadBecomesANewClientWithItsPhotoAndIsHandedOver)
{
    // The image folder is made when it is missing.
    QDir(ProgramDir + QStringLiteral("image")).removeRecursively();
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    set("auth", QStringLiteral("0,0,1"));
    // Preset so the next check proves that showing the window clears an earlier pick.
    PickedId = QStringLiteral("999");
    Tfrm_sfz form;
    form.show();
    EXPECT_TRUE(PickedId.isEmpty()); // nothing of an earlier pick is handed over
    // 1 with the simulator loaded; the no-reader test shows 0 when sfz_lib names a missing
    // library.
    EXPECT_EQ(form.ReaderStatus(), 1);
    // RzBitBtn5 is the read button and RzBitBtn1 the save button throughout these tests.
    click(&form, "RzBitBtn5");
    EXPECT_EQ(label(&form, "lab_esName"), QStringLiteral("张三"));
    EXPECT_EQ(label(&form, "lab_esBirth"), QStringLiteral("1990-05-07"));
    EXPECT_EQ(label(&form, "Lab_jg"), QStringLiteral("广东"));
    EXPECT_EQ(label(&form, "lab_esIssue"), QStringLiteral("深圳市公安局"));
    EXPECT_FALSE(tvtest::child<QLabel>(&form, "Image1")->pixmap().isNull());
    // By the end of the read the log holds CloseComm followed by InitComm(1001) twice.
    EXPECT_EQ(log().count(QStringLiteral("CloseComm InitComm(1001)")), 2);
    // Typed with spaces around it; the stored phone (row[5]) and PickedPhone are trimmed.
    type(form.Edit1, QStringLiteral(" 13700000000 "));
    type(form.Edit3, QStringLiteral("同住人"));
    type(form.Edit5, QStringLiteral("110101198503120025"));
    click(&form, "RzBitBtn1");
    EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // After an accepted save the last thing done to the reader is closing its port.
    EXPECT_TRUE(log().endsWith(QStringLiteral("CloseComm")));

    const QStringList row = server.rows(QStringLiteral(
        "select id,code,expand1,convert(char(10),expand9,120),expand5,expand4,expand3,expand8,istrue,list,qy,tp "
        "from baseinfo where flag=2 and expand2='440305199005070018'")).value(0);
    // Guards the indexing below: one row of the twelve selected columns must exist.
    ASSERT_EQ(row.size(), 12);
    EXPECT_EQ(PickedId, row[0]);
    // A new client's code equals its id.
    EXPECT_EQ(row[1], row[0]);
    EXPECT_EQ(row[2], QStringLiteral("男"));
    EXPECT_EQ(row[3], QStringLiteral("1990-05-07"));
    EXPECT_EQ(row[4], QStringLiteral("广东"));
    EXPECT_EQ(row[5], QStringLiteral("13700000000"));
    EXPECT_EQ(row[6], QStringLiteral("广东省深圳市南山区科技园"));
    EXPECT_EQ(row[7], QStringLiteral("1"));
    EXPECT_EQ(row[8], QStringLiteral("1"));
    EXPECT_EQ(row[9], QStringLiteral("同住人"));
    EXPECT_EQ(row[10], QStringLiteral("110101198503120025"));
    const QString photo = ProgramDir + QStringLiteral("image/440305199005070018.bmp");
    // The photo is named by the ID number under image/, and the folder removed at the start shows
    // that it is created again.
    EXPECT_EQ(row[11], photo);
    ASSERT_TRUE(QFile::exists(photo));
    // The photo's bytes are stored in tp2 as well: its length equals the file size.
    EXPECT_EQ(server.value(QStringLiteral("select length(tp2) from fw_data_xzl_my.baseinfo where id=%1").arg(row[0]), true)
                  .toLongLong(),
              QFileInfo(photo).size());
    EXPECT_EQ(PickedName, QStringLiteral("张三"));
    EXPECT_EQ(PickedPhone, QStringLiteral("13700000000"));
    EXPECT_EQ(PickedIdNo, QStringLiteral("440305199005070018"));
    // The new client is logged in log1 with the action 新增.
    EXPECT_EQ(value(QStringLiteral("select dz from log1 where zkhname='张三'")), QStringLiteral("新增"));
}

TEST_F(CardTest, TheSameCardReadAgainOffersTheClientAlreadyRegistered)
{
    addClient(900, QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    server.sql(QStringLiteral("update baseinfo set expand4='13600000000' where id=900"));
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    {
        Tfrm_sfz form;
        form.show();
        click(&form, "RzBitBtn5");
        // Queues 否 for the next question, so the save below keeps the window open and picks
        // nothing.
        dialogs.no();
        click(&form, "RzBitBtn1");
        EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("已经登记")));
        EXPECT_TRUE(PickedId.isEmpty());
        EXPECT_TRUE(form.isVisible());
        // With 是 the save takes the registered client 900, and the phone handed over is the stored
        // 13600000000 since none was typed.
        dialogs.yes();
        click(&form, "RzBitBtn1");
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(PickedId, QStringLiteral("900"));
    EXPECT_EQ(PickedPhone, QStringLiteral("13600000000"));
    // Still one client: choosing the registered client adds no row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where flag=2")), QStringLiteral("1"));
}

TEST_F(CardTest, ChoosingTheRegisteredClientKeepsWhatWasTypedForIt)
{
    addClient(900, QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    server.sql(QStringLiteral("update baseinfo set expand4='13600000000',expand19='6222',lc='旧同住' where id=900"));
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    {
        Tfrm_sfz form;
        form.show();
        click(&form, "RzBitBtn5");
        type(form.Edit1, QStringLiteral(" 13700000000 "));
        // The apostrophe in the typed text must reach expand19 unchanged.
        type(form.Edit2, QStringLiteral("6228'48"));
        type(form.Edit3, QStringLiteral("同住人"));
        type(form.Edit5, QStringLiteral("110101198503120025"));
        dialogs.yes();
        click(&form, "RzBitBtn1");
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(PickedId, QStringLiteral("900"));
    EXPECT_EQ(PickedPhone, QStringLiteral("13700000000"));
    // Typed boxes go to the row; the ones left empty keep what it held.
    EXPECT_EQ(server.rows(QStringLiteral("select expand4,expand19,list,qy,lc from baseinfo where id=900")).value(0),
              (QStringList{"13700000000", "6228'48", "同住人", "110101198503120025", "旧同住"}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where flag=2")), QStringLiteral("1"));
}

TEST_F(CardTest, NoCardOrNoReaderLeavesEverythingEmptyAndSavesNothing)
{
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    Tfrm_sfz form;
    form.show();
    click(&form, "RzBitBtn5");
    // The first read must have worked, or clearing afterwards would prove nothing.
    ASSERT_EQ(label(&form, "lab_esName"), QStringLiteral("张三"));
    // The card is taken away: the next read shows nothing of the previous person.
    removeCard();
    click(&form, "RzBitBtn5");
    for (const char* name : {"lab_esName", "lab_esSex", "lab_esFolk", "lab_esBirth", "lab_esAddr", "lab_esID",
                             "lab_esIssue", "Lab_jg"})
        EXPECT_TRUE(label(&form, name).isEmpty()) << name;
    EXPECT_TRUE(tvtest::child<QLabel>(&form, "Image1")->pixmap().isNull());
    // A read without a card leaves no photo.bmp behind in the program folder.
    EXPECT_FALSE(QFile::exists(ProgramDir + QStringLiteral("photo.bmp")));
    click(&form, "RzBitBtn1");
    // Saving with an empty name gives this message and nothing else.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("姓名不能为空！")});
    // Closing without saving hands nothing over.
    form.reject();
    EXPECT_TRUE(PickedId.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from baseinfo where flag=2")), QStringLiteral("0"));

    // Without the reader's library the window still works and says why nothing is read.
    prog.write(QStringLiteral("fields.ini"), QByteArray("[Ffield]\nsfz_lib=libmissing.so\n"));
    tv::records::ResetIdCardLibrary();
    // Cleared so the last check holds only this window's messages: one message in all, across the
    // read and the close.
    dialogs.clear();
    Tfrm_sfz noReader;
    noReader.show();
    EXPECT_EQ(noReader.ReaderStatus(), 0);
    click(&noReader, "RzBitBtn5");
    EXPECT_TRUE(label(&noReader, "lab_esName").isEmpty());
    noReader.reject();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("没有找到身份证读卡器，不能读卡！")});
}

// The head office's card window finds a client of another account by the
// card: what it changes there, and the log row saying so, are that account's.
TEST_F(CardTest, AtTheHeadOfficeTheCardWindowFilesTheChangeInTheClientsAccount)
{
    // Function code 13 opens TfrmClient as the client editor, as in the next test.
    FunctionCode = 13;
    const QString other = QStringLiteral("13900000009");
    // Client 950 belongs to account `other`, not to the one the test runs in.
    addClient(950, QStringLiteral("张三"), QStringLiteral("440305199005070018"), QString(), 1, other);
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    SetAccountName(HeadOfficeName);
    TfrmClient editor;
    editor.show();
    // Runs when the editor shows the card window: read, type a new phone, queue 是 for the
    // registered-client question and save.
    forms.expect([this](QDialog* d) {
        auto* form = static_cast<Tfrm_sfz*>(d);
        click(form, "RzBitBtn5");
        type(form->Edit1, QStringLiteral("13700000000"));
        dialogs.yes();
        click(form, "RzBitBtn1");
    });
    click(&editor, "btn_sfz");
    // Exactly one card window was shown by btn_sfz.
    ASSERT_EQ(forms.shown().size(), 1);
    EXPECT_EQ(PickedId, QStringLiteral("950"));
    // The account name stays `other` while the typed phone reaches the row.
    EXPECT_EQ(server.rows(QStringLiteral("select ztname,expand4 from baseinfo where id=950")).value(0),
              (QStringList{other, QStringLiteral("13700000000")}));
    // The only log row is the 修改 one, filed under `other`.
    EXPECT_EQ(server.rows(QStringLiteral("select ztname,dz,zkhname from log1")),
              (QList<QStringList>{{other, QStringLiteral("修改"), QStringLiteral("张三")}}));
}

TEST_F(CardTest, ClientEditorPositionsOnTheClientTheCardWindowMade)
{
    FunctionCode = 13;
    addClient(950, QStringLiteral("甲"), QStringLiteral("110101198503120025"));
    placeCard(QStringLiteral("乙"), QStringLiteral("440305199005070034"));
    TfrmClient editor;
    editor.show();
    forms.expect([](QDialog* d) {
        tvtest::child<QPushButton>(d, QStringLiteral("RzBitBtn5"))->click();
        tvtest::child<QPushButton>(d, QStringLiteral("RzBitBtn1"))->click();
    });
    click(&editor, "btn_sfz");
    ASSERT_EQ(forms.shown().size(), 1);
    // The list now holds client 950 and the new 乙, with the cursor on 乙.
    EXPECT_EQ(DM->cdsClient->RecordCount(), 2);
    EXPECT_EQ(DM->cdsClient->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("乙"));
    // A window closed without saving leaves the list where it was.
    forms.rejectNext();
    click(&editor, "btn_sfz");
    EXPECT_EQ(DM->cdsClient->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("乙"));
}

TEST_F(CardTest, BlacklistWindowShowsTheVerdictOfTheCardJustRead)
{
    server.sql(QStringLiteral("insert into up_data..hmd(name,sfzh,ztname,memo,flag) "
                              "values('张三','440305199005070018','某帐套','拖欠房租',2)"));
    placeCard(QStringLiteral("张三"), QStringLiteral("440305199005070018"));
    Tfrm_sfz_sb form;
    form.show();
    click(&form, "RzBitBtn5");
    // The verdict joins the account, name, ID number and reason of the hmd row inserted above.
    EXPECT_EQ(form.Memo1->toPlainText(),
              QStringLiteral("某帐套把姓名：张三,身份证号：440305199005070018的客户列为黑名单,原因是：拖欠房租"));
    // Another person, not on the list.
    placeCard(QStringLiteral("李四"), QStringLiteral("440305199005070034"));
    click(&form, "RzBitBtn5");
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("OK!"));
    // A first-generation number is not looked up.
    placeCard(QStringLiteral("王五"), QStringLiteral("440305900507003"));
    click(&form, "RzBitBtn5");
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral("OK!"));
    // No card: nothing of the previous person, and no verdict at all.
    removeCard();
    click(&form, "RzBitBtn5");
    EXPECT_TRUE(label(&form, "lab_esName").isEmpty());
    EXPECT_TRUE(label(&form, "lab_esID").isEmpty());
    // Without a card the memo is left empty, not set to OK!.
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
    // A port that does not close is said, and the window closes all the same.
    set("close", QStringLiteral("0"));
    form.reject();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("关闭端口失败！")});
    EXPECT_FALSE(form.isVisible());
}

} // namespace
