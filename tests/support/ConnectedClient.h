#pragma once
// Test base for forms and data steps: the client's data module logged in to a test account on the app-server
// stand-in, in a copy of the program folder.
#include "core/DataModule.h"
#include "core/Session.h"

#include "platform/ui/AppLifecycle.h"
#include "tests/support/AppServerFixture.h"
#include "tests/support/Builders.h"
#include "tests/support/Environment.h"
#include "tests/support/ModalForms.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <memory>

class ConnectedClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetSession();
        tv::ui::AppLifecycle::reset();
        prog.write(QStringLiteral("login.ini"),
                   QStringLiteral("[login1]\nip=\nserver1=%1\nserver2=\nserver21=%1\nserver22=\ndk=%2\nzjc=zjc\n"
                                  "zjc1=zjc1\nsf_zj=1\nw_sd=0\n")
                       .arg(server.host())
                       .arg(server.port())
                       .toUtf8());
        dm = std::make_unique<TDM>(prog.path());
        LoginPhone = server.phone();
        LoginPassword = server.password();
        SetAccountName(server.phone());
        OperatorCode = QStringLiteral("system");
        ASSERT_TRUE(ConnectDataServer(QString()));
        ASSERT_EQ(dm->cdsCs->RecordCount(), 1);
    }

    void TearDown() override
    {
        dm.reset();
        tv::ui::AppLifecycle::reset();
        ResetSession();
    }

    // Test-data builders through the logged-in client (ExecSql, GetMaxId).
    tvtest::Builders builders() const
    {
        return tvtest::Builders([](const QString& sql) { ExecSql(sql); },
                                [](const QString& table) { return qint64(GetMaxId(table)); }, ZtName);
    }

    tvtest::AppServerFixture server;
    tvtest::ProgramFolder prog;
    tvtest::ScriptedDialogs dialogs;
    tvtest::ModalForms forms;
    std::unique_ptr<TDM> dm;
};
