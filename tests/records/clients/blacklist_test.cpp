// The tenant blacklist: the account's own list, the list all accounts share on
// the account server, and what reaches each.
#include "tests/records/RecordsTestBase.h"

#include "core/DataModule.h"
#include "core/DataModule_Blacklist.h"
#include "platform/data/ClientDataSet.h"
#include "platform/widgets/DataControls.h"
#include "records/clients/Blacklist.h"
#include "records/clients/uClient_hmd.h"

#include <QPlainTextEdit>

namespace {

class BlacklistTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        server.createAccount(QStringLiteral("13900000000"), QStringLiteral("pw2"));
    }
    // 新增, the fields as typed, 保存.
    void registerPerson(TfrmClient_hmd& form, const QString& name, const QString& id, const QString& memo)
    {
        // Each step goes through the form's own buttons, so 新增 starts the record, and the save
        // runs the form's checks and writes the own row first, then the shared one.
        click(&form, "btnAdd");
        type(form.edt_name, name);
        type(form.edt_sfzh, id);
        form.Memo1->setPlainText(memo);
        // The memo field is set directly as well as the memo widget, so the record carries the
        // reason when 保存 runs.
        form.cdsHmd_my->FieldByName(QStringLiteral("memo")).setAsString(memo);
        click(&form, "btnSave");
    }
    // Column order matches the indexes the tests use: 5 is memo, 6 the account that made the row,
    // 7 flag. The birth date comes back as yyyy-mm-dd through convert style 120.
    QList<QStringList> shared() const
    {
        return server.rows(QStringLiteral("select name,sfzh,xb,jg,convert(char(10),csrq,120),memo,ztname,flag "
                                          "from up_data..hmd order by id"));
    }
};

// One person is registered in the default account, then checked from the second account.
// Registering the same number there adds to the existing shared row instead of creating a second
// one.
TEST_F(BlacklistTest, RegisteredInOneAccountRecognisedInAnotherWithTheReasonsKept)
{
    // Read before SetAccountName, because the expected shared row and verdict text name the
    // registering account.
    const QString accountA = ZtName;
    {
        TfrmClient_hmd form;
        form.show();
        registerPerson(form, QStringLiteral("O'Neil"), QStringLiteral("440305199005070018"), QStringLiteral("损坏家具"));
        // A valid save shows no dialog; on failure the message lists every dialog text joined by
        // '|'.
        EXPECT_EQ(dialogs.count(), 0) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        // After the save the edit box is disabled and the grid enabled again, so the form is back
        // to browsing.
        EXPECT_FALSE(form.RzGroupBox2->isEnabled());
        EXPECT_TRUE(form.cxGrid1DBTableView1->isEnabled());
    }
    // value(0) yields an empty list when hmd has no row, so the comparison below fails instead of
    // indexing out of range.
    const QStringList own = server.rows(QStringLiteral(
        "select name,sfzh,xb,jg,convert(char(10),csrq,120),memo,convert(char(10),expand15,120),ztname,flag "
        "from hmd")).value(0);
    // Sex 男 and birth date 1990-05-07 were never typed, so the save fills them in. The birth date
    // is the digits 19900507 inside the typed number. Column 3 is compared with itself here and
    // checked by its district below.
    EXPECT_EQ(own, (QStringList{QStringLiteral("O'Neil"), QStringLiteral("440305199005070018"), QStringLiteral("男"),
                                own.value(3), QStringLiteral("1990-05-07"), QStringLiteral("损坏家具"),
                                QStringLiteral("2024-03-15"), accountA, QStringLiteral("2")}));
    EXPECT_TRUE(own.value(3).contains(QStringLiteral("南山区")));
    // ASSERT ends the test here, so shared()[0] is never read from an empty result.
    ASSERT_EQ(shared().size(), 1);
    EXPECT_EQ(shared()[0], (QStringList{QStringLiteral("O'Neil"), QStringLiteral("440305199005070018"),
                                        QStringLiteral("男"), own.value(3), QStringLiteral("1990-05-07"),
                                        QStringLiteral("损坏家具"), accountA, QStringLiteral("2")}));

    // Another account sees the verdict, then reports the same person again.
    SetAccountName(QStringLiteral("13900000000"));
    QString verdict;
    // A number on the shared list returns true and fills verdict with who listed the person and
    // why.
    EXPECT_TRUE(CheckCloudBlacklist(QStringLiteral("440305199005070018"), verdict));
    EXPECT_EQ(verdict, accountA + QStringLiteral("把姓名：O'Neil,身份证号：440305199005070018的客户列为黑名单,原因是：损坏家具"));
    // Setting the flag to 0 lets the test see that the second registration sets it back to 2.
    server.sql(QStringLiteral("update up_data..hmd set flag=0"));
    {
        TfrmClient_hmd form;
        form.show();
        EXPECT_EQ(form.cdsHmd_my->RecordCount(), 0); // the first account's own list is not this one's
        registerPerson(form, QStringLiteral("O'Neil"), QStringLiteral("440305199005070018"), QStringLiteral("欠费'跑路"));
    }
    // Still one row: the second account's report updates the existing shared row.
    ASSERT_EQ(shared().size(), 1);
    EXPECT_EQ(shared()[0][7], QStringLiteral("2"));
    // The new reason is appended to the first as 、帐号：<account>增加备注<reason>, and the quote in it is
    // stored as typed.
    EXPECT_EQ(shared()[0][5], QStringLiteral("损坏家具、帐号：13900000000增加备注欠费'跑路"));
    EXPECT_EQ(shared()[0][6], accountA); // the account that created the row
}

// Shown when the own row is saved but the shared write is skipped.
const QString kNotValidForShared =
    QStringLiteral("黑名单已保存，但身份证号不是有效的18位号码，未写入共享黑名单！");
const QString kUnreachableForShared = QStringLiteral("黑名单已保存，但连接不上黑名单服务器，未写入共享黑名单！");

TEST_F(BlacklistTest, OnlyValidEighteenCharacterNumbersReachTheSharedList)
{
    TfrmClient_hmd form;
    form.show();
    registerPerson(form, QStringLiteral("老号"), QStringLiteral("440305900507003"), QStringLiteral("旧身份证"));
    registerPerson(form, QStringLiteral("错号"), QStringLiteral("440305199005070019"), QStringLiteral("校验位不对"));
    // Saved in the own list; the operator is told the shared list was not written.
    EXPECT_EQ(dialogs.texts(), QStringList(2, kNotValidForShared));
    EXPECT_EQ(value(QStringLiteral("select count(*) from hmd")), QStringLiteral("2"));
    EXPECT_TRUE(shared().isEmpty());
    // Called directly, a number containing quotes is classed NotValid, so nothing is written for
    // it.
    EXPECT_EQ(tv::records::WriteSharedBlacklist({QStringLiteral("x"), QStringLiteral("1' or '1'='1")}, ZtName),
              tv::records::SharedWrite::NotValid);
}

TEST_F(BlacklistTest, RequiredFieldsInOrderAndAnUnreachableAccountServerKeepsTheOwnList)
{
    TfrmClient_hmd form;
    form.show();
    click(&form, "btnAdd");
    // Each save with a field missing shows one message and writes nothing: name first, then
    // number, then reason.
    click(&form, "btnSave");
    type(form.edt_name, QStringLiteral("甲"));
    click(&form, "btnSave");
    type(form.edt_sfzh, QStringLiteral("440305199005070018"));
    click(&form, "btnSave");
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("客户名称不能为空！"), QStringLiteral("身份证号不能为空！"),
                                             QStringLiteral("详细说明不能为空！")}));
    // Cancel drops the unsaved record, so hmd stays empty.
    click(&form, "btnCancel");
    EXPECT_EQ(value(QStringLiteral("select count(*) from hmd")), QStringLiteral("0"));

    // The account server is another host that does not answer.
    AccountServerAddress = QStringLiteral("127.0.0.1");
    // Loopback port 1, with the data module's socket marked disconnected, makes the shared write
    // fail to connect.
    ServerPort = QStringLiteral("1");
    DM->Socket->setConnected(false);
    // Cleared so only the dialogs of the next save are compared.
    dialogs.clear();
    registerPerson(form, QStringLiteral("乙"), QStringLiteral("440305199005070034"), QStringLiteral("原因"));
    EXPECT_EQ(dialogs.texts(), QStringList{kUnreachableForShared});
    // The own row is kept even though the shared write failed.
    EXPECT_EQ(value(QStringLiteral("select count(*) from hmd")), QStringLiteral("1"));
    EXPECT_TRUE(shared().isEmpty());
}

// The own row goes first: a row the data server refuses reaches neither list.
TEST_F(BlacklistTest, AnOwnRowTheDataServerRefusesReachesNeitherList)
{
    TfrmClient_hmd form;
    form.show();
    click(&form, "btnAdd");
    // The id the new record was given on 新增; the insert below takes it on the server before the
    // save.
    const qint64 id = form.cdsHmd_my->FieldByName(QStringLiteral("id")).AsInteger();
    server.sql(QStringLiteral("insert into hmd(id,name,ztname) values(%1,'x','other')").arg(id));   // taken meanwhile
    type(form.edt_name, QStringLiteral("丙"));
    type(form.edt_sfzh, QStringLiteral("440305199005070018"));
    form.cdsHmd_my->FieldByName(QStringLiteral("memo")).setAsString(QStringLiteral("原因"));
    click(&form, "btnSave");
    // Only the save-failure message appears, and no shared-list message follows it, because the
    // shared write never runs after the own write fails.
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().text.startsWith(QStringLiteral("黑名单保存失败："))) << dialogs.last().text.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from hmd")), QStringLiteral("1"));
    EXPECT_TRUE(shared().isEmpty());
}

TEST_F(BlacklistTest, QueryFiltersAndDeleteLeaveTheSharedVerdict)
{
    TfrmClient_hmd form;
    form.show();
    // An empty list: 删除 asks nothing.
    const int asked = int(dialogs.messages().size());
    click(&form, "btnDel");
    EXPECT_EQ(int(dialogs.messages().size()), asked);
    registerPerson(form, QStringLiteral("张三"), QStringLiteral("440305199005070018"), QStringLiteral("a"));
    registerPerson(form, QStringLiteral("李_四"), QStringLiteral("110101198503120025"), QStringLiteral("b"));
    // The underscore is matched literally, so only 李_四 is found, not every name with one more
    // character.
    form.Edit3->setText(QStringLiteral("_"));
    click(&form, "BitBtn22");
    ASSERT_EQ(form.cdsHmd_my->RecordCount(), 1);
    EXPECT_EQ(form.cdsHmd_my->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("李_四"));
    form.Edit3->clear();
    // The number filter matches a substring: 0507001 occurs only in 440305199005070018.
    form.Edit2->setText(QStringLiteral("0507001"));
    click(&form, "BitBtn22");
    ASSERT_EQ(form.cdsHmd_my->RecordCount(), 1);
    EXPECT_EQ(form.cdsHmd_my->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("张三"));
    // Answers 是 to the delete question.
    dialogs.yes();
    click(&form, "btnDel");
    EXPECT_EQ(dialogs.last().text, QStringLiteral("是否要删除该客户资料的黑名单"));
    EXPECT_EQ(form.cdsHmd_my->RecordCount(), 1); // 全部数据 again
    // Deleting from the own list leaves both shared rows in place.
    EXPECT_EQ(value(QStringLiteral("select count(*) from up_data..hmd")), QStringLiteral("2"));
}

} // namespace
