// The updater's window driven as an operator does.
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestUtil.h"
#include "updater/Unit1.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using tvsim::HttpServer;

namespace {

// A missing or unreadable file gives empty bytes.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// boxes records message boxes instead of showing them. roadFactory gives each press a road bound
// to the temp folders and the local server.
class WindowTest : public ::testing::Test {
protected:
    HttpServer server;
    tvtest::TempDir program, windows;
    QByteArray content = updtest::clientBytes(10000, 3);
    tvtest::ScriptedDialogs boxes;
    TForm1 form;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        program.write(QStringLiteral("Tenvoro物业租赁系统"), "old client");
        form.roadFactory = [this] {
            tv::updater::UpdateRoad road;
            road.programDir = program.path() + "/";
            road.windowsDir = windows.path();
            road.settings.host = server.host();
            road.settings.port = server.port();
            road.timeoutMs = 2000;
            return road;
        };
        form.show();
    }
    QString client() const { return program.file(QStringLiteral("Tenvoro物业租赁系统")); }
    // Memo1's text split into lines, for comparing whole memo contents.
    QStringList memo() const { return form.Memo1->toPlainText().split('\n'); }
};

} // namespace

TEST_F(WindowTest, ShowsTheUpdateWindow)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tenvoro物业租赁系统(升级系统)"));
    EXPECT_EQ(form.size(), QSize(450, 285));
    EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox1")->title(), QStringLiteral("软件升级信息"));
    EXPECT_EQ(memo(), QStringList{"升级时请保持网络通畅....."});
    auto* g = form.findChild<QProgressBar*>("g");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->minimum(), 0);
    EXPECT_EQ(g->maximum(), 100);
    EXPECT_EQ(form.findChild<QPushButton*>("BitBtn3")->text(), QStringLiteral("升级"));
    EXPECT_EQ(form.findChild<QPushButton*>("BitBtn2")->text(), QStringLiteral("退出"));
    EXPECT_TRUE(form.findChild<QLabel*>("Image1"));
}

TEST_F(WindowTest, UpgradeRunsOnceWithItsButtonsDisabled)
{
    // 10 chunks 20 ms apart keep the download running for about 200 ms, so the 80 ms timer fires
    // while the click is still inside the update.
    updtest::serveClient(server, content, 1000, 20);
    bool checked = false, upgradeEnabled = true, exitEnabled = true;
    // The timer can fire only because the update keeps processing events. It records the state
    // mid-run and presses upgrade again.
    QTimer::singleShot(80, &form, [&] {
        checked = form.updating();
        upgradeEnabled = form.BitBtn3->isEnabled();
        exitEnabled = form.BitBtn2->isEnabled();
        form.BitBtn3Click(); // a second press while it runs does nothing
    });
    form.findChild<QPushButton*>("BitBtn3")->click();

    EXPECT_TRUE(checked);
    EXPECT_FALSE(upgradeEnabled);
    EXPECT_FALSE(exitEnabled);
    EXPECT_TRUE(form.lastUpdateSucceeded());
    // Two requests show that the second press started no second download.
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(readAll(client()), content);
    EXPECT_EQ(form.g->value(), 100);
    EXPECT_EQ(memo(), (QStringList{"升级时请保持网络通畅.....", "开始下载Tenvoro软件新版本，请等待！", "新版本正在更新！",
                                   "删除临时文件！", "Tenvoro新升级成功！"}));
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(form.BitBtn3->isEnabled());
    EXPECT_TRUE(form.BitBtn2->isEnabled());
}

TEST_F(WindowTest, FailedDownloadTellsTheOperator)
{
    // With no server listening, the run fails and the operator gets the disconnect box.
    server.close();
    form.BitBtn3->click();
    EXPECT_FALSE(form.lastUpdateSucceeded());
    EXPECT_EQ(boxes.texts(), QStringList{"discon..."});
    EXPECT_EQ(memo().last(), tv::updater::UpdateFailedText);
    EXPECT_EQ(readAll(client()), QByteArray("old client"));
    EXPECT_TRUE(form.BitBtn2->isEnabled());
}

TEST_F(WindowTest, ClosingDuringTheDownloadStopsItAndThenCloses)
{
    // 20 chunks 30 ms apart give about 600 ms of download to interrupt.
    updtest::serveClient(server, content, 500, 30);
    bool closedAtOnce = true;
    // Closing mid-download is refused at first, so close returns false. The window is hidden once
    // the stopped run returns, with no box and the old client untouched.
    QTimer::singleShot(80, &form, [&] { closedAtOnce = form.close(); });
    form.BitBtn3->click();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.lastUpdateSucceeded());
    EXPECT_EQ(readAll(client()), QByteArray("old client"));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(WindowTest, ExitClosesTheWindow)
{
    // Exit hides the window even when no update has run.
    form.BitBtn2->click();
    EXPECT_FALSE(form.isVisible());
}
