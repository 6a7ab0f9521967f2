// Remote data access on the data server of the stand-in.
#include "core/DataModule.h"
#include "core/Session.h"

#include "platform/ui/AppLifecycle.h"
#include "tests/support/AppServerFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/ScriptedDialogs.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts from a reset session and lifecycle, and writes a login.ini naming the app
// server's host and port. Only then is the data module built from the program folder, so it sees
// that file. The login phone, password and account name all come from the server, so later
// connections load that account.
class RemoteAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSession();
        tv::ui::AppLifecycle::reset();
        prog.write(QStringLiteral("login.ini"), QStringLiteral("[login1]\nserver21=%1\ndk=%2\nzjc1=zjc1\n")
                                                    .arg(server.host())
                                                    .arg(server.port())
                                                    .toUtf8());
        dm = std::make_unique<TDM>(prog.path());
        LoginPhone = server.phone();
        LoginPassword = server.password();
        SetAccountName(server.phone());
    }
    void TearDown() override
    {
        // The module is released before the session globals are cleared, the reverse of the order
        // SetUp builds them in.
        dm.reset();
        ResetSession();
    }
    QByteArray loginIni() const
    {
        // A missing or unreadable file yields an empty array, so the contains checks below simply
        // fail instead of throwing.
        QFile f(prog.file("login.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    tvtest::AppServerFixture server;
    tvtest::ProgramFolder prog;
    tvtest::ScriptedDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

TEST_F(RemoteAccess, ConnectsOnceWritesIpAndLoadsTheAccount)
{
    ASSERT_TRUE(ConnectDataServer(QStringLiteral("192.168.1.5")));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(loginIni().contains("ip=192.168.1.5"));
    EXPECT_EQ(dm->cdsCs->RecordCount(), 1);
    EXPECT_EQ(CompanyName, server.phone());

    // Connected for this account: nothing written, nothing loaded again.
    ASSERT_TRUE(ConnectDataServer(QStringLiteral("other")));
    EXPECT_FALSE(loginIni().contains("ip=other"));
}

TEST_F(RemoteAccess, PortThatIsNoNumberRaisesBeforeAnyConnection)
{
    // The rewritten file has no dk entry, and the module is rebuilt so it reads this file rather
    // than the one SetUp wrote.
    prog.write(QStringLiteral("login.ini"), QStringLiteral("[login1]\nserver21=127.0.0.1\nzjc1=zjc1\n").toUtf8());
    dm.reset();
    dm = std::make_unique<TDM>(prog.path());
    // The bad port surfaces as an exception rather than a dialog, and the socket is never opened.
    EXPECT_THROW(ConnectDataServer(QString()), std::exception);
    EXPECT_FALSE(dm->socket_data->Connected());
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(RemoteAccess, QueriesStatementsAndIds)
{
    ASSERT_TRUE(ConnectDataServer(QString()));
    // An empty result still brings its columns.
    EXPECT_FALSE(OpenSqlHasRows(QStringLiteral("select id,code from baseinfo where flag=4") + ZtAndClause,
                                dm->cdsPublic));
    EXPECT_TRUE(dm->cdsPublic->Active());
    EXPECT_EQ(dm->cdsPublic->FieldCount(), 2);

    // Each call hands out the next id, e.g. 5 and then 6, so the insert below cannot collide with
    // an id read earlier.
    const int id = GetMaxId(QStringLiteral("baseinfo"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(GetMaxId(QStringLiteral("baseinfo")), id + 1);
    const QString code = QStringLiteral("A'101"); // a quote in a typed value
    ExecSql(QStringLiteral("insert into baseinfo(id,flag,code,ztname) values(%1,4,").arg(id) + SqlText(code)
            + QStringLiteral(",") + SqlText(ZtName) + QStringLiteral(")"));
    ASSERT_TRUE(OpenSqlHasRows(QStringLiteral("select id,code from baseinfo where flag=4") + ZtAndClause,
                               dm->cdsPublic));
    EXPECT_EQ(dm->cdsPublic->FieldByName(QStringLiteral("code")).AsString(), code);

    // A failing query raises with the server's text and leaves the dataset as it was.
    EXPECT_THROW(OpenSql(QStringLiteral("select nosuchcolumn from baseinfo"), dm->cdsPublic), std::exception);
    // The row loaded by the successful query is still there after the failed one.
    EXPECT_EQ(dm->cdsPublic->RecordCount(), 1);
    EXPECT_EQ(dm->cdsPublic->FieldByName(QStringLiteral("code")).AsString(), code);
}

} // namespace
