// The password change: hashed passwords, one row changed, the dialog's messages.
#include "tests/support/ConnectedClient.h"

#include "core/DataModule_Password.h"
#include "core/uSmallForm.h"

#include "classlib/csAllClass.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using tvtest::child;

TEST(OperatorPassword, HashesAreSaltedAndOnlyTheRightPasswordMatches)
{
    using tv::core::OperatorPasswordHash;
    using tv::core::OperatorPasswordMatches;
    const QString a = OperatorPasswordHash(QStringLiteral("密码'1"));
    const QString b = OperatorPasswordHash(QStringLiteral("密码'1"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("密码")));
    EXPECT_EQ(OperatorPasswordHash(QString()), QString());

    const struct {
        QString stored, typed;
        bool match;
    } cases[] = {
        {a, QStringLiteral("密码'1"), true},
        {b, QStringLiteral("密码'1"), true},
        {a, QStringLiteral("密码'2"), false},
        {a, QString(), false},
        {QString(), QString(), true},
        {QString(), QStringLiteral("x"), false},
        {QStringLiteral("old"), QStringLiteral("old"), true},   // kept as typed before hashing
        {QStringLiteral("old  "), QStringLiteral("old"), true}, // the server ignored trailing blanks
        {QStringLiteral("old"), QStringLiteral("OLD"), false},
        {QStringLiteral("pbkdf2-sha256$x$y$z"), QStringLiteral("pbkdf2-sha256$x$y$z"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperatorPasswordMatches(c.stored, c.typed), c.match)
            << c.stored.toStdString() << " / " << c.typed.toStdString();
}

class PasswordChange : public ConnectedClient {
protected:
    void SetUp() override
    {
        ConnectedClient::SetUp();
        // The same operator code in another account.
        server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname) "
                                  "values(90001,9,'system','','13900000000','13900000000')"));
        PrevFunctionCode = 3;
        FunctionCode = 40;
    }

    QString stored(const QString& account) const
    {
        return server.value(
            QStringLiteral("select expand1 from baseinfo where flag=9 and code='system' and ztname='%1'").arg(account));
    }

    // The dialog as the dispatcher shows it; act gets it once it is on screen.
    void open(tvtest::ModalForms::Handler act)
    {
        forms.expect(std::move(act));
        GetAllClass()->FormBasePart->ShowFormModal([] { return static_cast<QWidget*>(new TfrmSmallForm); },
                                                   QStringLiteral("更改密码"));
    }

    static void fill(QDialog* d, const QString& old, const QString& pw, const QString& pw1)
    {
        child<QLineEdit>(d, "oldPwd")->setText(old);
        child<QLineEdit>(d, "pwd")->setText(pw);
        child<QLineEdit>(d, "pwd1")->setText(pw1);
        child<QPushButton>(d, "btnOk")->click();
    }
};

TEST_F(PasswordChange, StoresAHashThatTheNextChangeChecks)
{
    QStringList afterSuccess;
    open([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("更改密码"));
        EXPECT_EQ(child<QLineEdit>(d, "opr")->text(), QStringLiteral("system"));
        EXPECT_EQ(child<QLineEdit>(d, "pwd")->echoMode(), QLineEdit::Password);
        fill(d, QString(), QStringLiteral(" new'pw "), QStringLiteral("new'pw")); // outer blanks do not count
        for (const char* name : {"opr", "oldPwd", "pwd", "pwd1"})
            afterSuccess << child<QLineEdit>(d, name)->text();
        EXPECT_TRUE(d->isVisible());
        child<QPushButton>(d, "btnCancel")->click();
    });
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("密码修改成功！")});
    EXPECT_EQ(afterSuccess, (QStringList{QStringLiteral("system"), QString(), QString(), QString()}));
    EXPECT_EQ(FunctionCode, 3);

    const QString hash = stored(server.phone());
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_FALSE(hash.contains(QStringLiteral("new")));
    EXPECT_TRUE(tv::core::OperatorPasswordMatches(hash, QStringLiteral("new'pw")));
    EXPECT_EQ(stored(QStringLiteral("13900000000")), QString()); // the other account's operator is untouched

    // The login still finds the operator row, and so its rights, with a password set.
    OperatorLogin(QStringLiteral("system"), QString(), ZtName);
    EXPECT_EQ(dm->cdsOpr->RecordCount(), 1);
    // The empty password can be stored again, as the empty text; hashes compare
    // letter case exactly.
    EXPECT_EQ(ChangeOperatorPassword(QStringLiteral("system"), QString(), QStringLiteral("new")), 1);
    EXPECT_EQ(ChangeOperatorPassword(QStringLiteral("system"), QString(), QStringLiteral("NEW'PW")), 1);
    EXPECT_EQ(ChangeOperatorPassword(QStringLiteral("system"), QString(), QStringLiteral("new'pw")), 0);
    EXPECT_EQ(stored(server.phone()), QString());
    OperatorLogin(QStringLiteral("system"), QString(), ZtName);
    EXPECT_EQ(dm->cdsOpr->RecordCount(), 1);
}

TEST_F(PasswordChange, MismatchAndWrongOldPasswordChangeNothing)
{
    ASSERT_EQ(ChangeOperatorPassword(QStringLiteral("system"), QStringLiteral("right"), QString()), 0);
    const QString before = stored(server.phone());
    QStringList kept;
    open([&](QDialog* d) {
        // Enter in a field moves on; it does not store the empty new password.
        child<QLineEdit>(d, "oldPwd")->setText(QStringLiteral("right"));
        QTest::keyClick(child<QLineEdit>(d, "oldPwd"), Qt::Key_Return);
        fill(d, QStringLiteral("right"), QStringLiteral("a"), QStringLiteral("A"));
        fill(d, QStringLiteral("wrong"), QStringLiteral("a"), QStringLiteral("a"));
        fill(d, QStringLiteral("' or ''='"), QStringLiteral("a"), QStringLiteral("a"));
        child<QLineEdit>(d, "opr")->setText(QStringLiteral("x' or code<>'"));
        fill(d, QStringLiteral("right"), QStringLiteral("a"), QStringLiteral("a"));
        for (const char* name : {"oldPwd", "pwd", "pwd1"})
            kept << child<QLineEdit>(d, name)->text();
        d->reject();
    });
    EXPECT_EQ(dialogs.texts(),
              (QStringList{QStringLiteral("新密码和确认密码不一致！"), QStringLiteral("密码错误，请重新输入！"),
                           QStringLiteral("密码错误，请重新输入！"), QStringLiteral("密码错误，请重新输入！")}));
    EXPECT_EQ(kept, (QStringList{QStringLiteral("right"), QStringLiteral("a"), QStringLiteral("a")}));
    EXPECT_EQ(stored(server.phone()), before);
    EXPECT_EQ(stored(QStringLiteral("13900000000")), QString());
}

TEST_F(PasswordChange, OutsideItsFunctionTheButtonDoesNothing)
{
    FunctionCode = 12;
    PrevFunctionCode = 12;
    open([&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "opr")->text(), QString());
        child<QLineEdit>(d, "opr")->setText(QStringLiteral("system"));
        fill(d, QString(), QStringLiteral("a"), QStringLiteral("a"));
        d->reject();
    });
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(stored(server.phone()), QString());
}

// The head office sees every account's operators but changes only its own:
// the old password of another account's operator of that code is refused,
// and its own operator's change leaves every account's row as it was.
TEST_F(PasswordChange, HeadOfficeChangesOnlyItsOwnOperator)
{
    server.sql(QStringLiteral("update baseinfo set expand1='other' where flag=9 and ztname='13900000000'"));
    server.sql(QStringLiteral("insert into baseinfo(id,flag,code,expand1,expand2,ztname) "
                              "values(90002,9,'system','own','总公司','总公司')"));
    SetAccountName(HeadOfficeName);

    EXPECT_EQ(ChangeOperatorPassword(QStringLiteral("system"), QStringLiteral("n1"), QStringLiteral("other")), 1);
    EXPECT_EQ(stored(QStringLiteral("13900000000")), QStringLiteral("other"));

    // As the operator meets it: "system" with the empty old password is the
    // first account's, not the head office's.
    open([&](QDialog* d) {
        fill(d, QString(), QStringLiteral("n1"), QStringLiteral("n1"));
        fill(d, QStringLiteral("own"), QStringLiteral("n2"), QStringLiteral("n2"));
        d->reject();
    });
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("密码错误，请重新输入！"), QStringLiteral("密码修改成功！")}));
    EXPECT_TRUE(tv::core::OperatorPasswordMatches(stored(HeadOfficeName), QStringLiteral("n2")));
    EXPECT_EQ(stored(QStringLiteral("13900000000")), QStringLiteral("other"));
    EXPECT_EQ(stored(server.phone()), QString());
}

} // namespace
