// The 升级 road: the old client is replaced only by a complete download.
#include "tests/support/TempDir.h"
#include "tests/updater/UpdaterTestUtil.h"
#include "updater/UpdateRoad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>

using tv::updater::UpdateRoad;
using tvsim::HttpReply;
using tvsim::HttpRequest;
using tvsim::HttpServer;

namespace {

// Reads as empty when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every run checked below starts its memo with this line.
const QString kStart = QStringLiteral("开始下载Tenvoro软件新版本，请等待！");

// Each test gets a fresh road aimed at the local server with a 500 ms timeout. It also gets a
// program folder holding an old client with mode owner rwx and group rx, and a separate folder
// standing for the Windows folder.
class RoadTest : public ::testing::Test {
protected:
    HttpServer server;
    tvtest::TempDir program, windows;
    QByteArray content = updtest::clientBytes(10000, 7);
    QByteArray oldClient = "old client\n";
    UpdateRoad road;
    updtest::RecordingView view;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        road.programDir = program.path() + "/";
        road.windowsDir = windows.path();
        road.settings.host = server.host();
        road.settings.port = server.port();
        road.timeoutMs = 500;
        program.write(QStringLiteral("Tenvoro物业租赁系统"), oldClient);
        QFile::setPermissions(road.clientFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    }
};

} // namespace

TEST_F(RoadTest, ReplacesTheClientWithTheDownloadAndEndsRunningClientsFirst)
{
    // The old client is a real program, running twice.
    QFile::remove(road.clientFile());
    updtest::DummyProcesses procs;
    const qint64 a = procs.start(road.clientFile());
    const qint64 b = procs.start(road.clientFile());
    ASSERT_TRUE(a && b);
    // The route sets this when the HEAD arrives, to the number of the two clients still alive; -1
    // would mean no HEAD came.
    std::atomic<int> aliveAtHead{-1};
    const QByteArray c = content;
    server.route("*", "/client_yc.rar", [c, a, b, &aliveAtHead](const HttpRequest& r) {
        if (r.method == "HEAD")
            aliveAtHead = int(updtest::alive(a)) + int(updtest::alive(b));
        return HttpServer::fileReply(r, c, true);
    });
    // A stale temporary file is not resumed.
    windows.write("tmp_client.exe", "stale");

    // The stale 5-byte temp file must be discarded: the GET below is expected from 0, not from 5.
    ASSERT_TRUE(road.run(view)) << road.error().toStdString();

    // 0 means both running clients were ended before the download began.
    EXPECT_EQ(aliveAtHead.load(), 0);
    EXPECT_EQ(readAll(road.clientFile()), content);
    EXPECT_TRUE(QFileInfo(road.clientFile()).isExecutable());
    EXPECT_FALSE(QFile::exists(road.tempFile()));
    // Only the client itself may remain in the program folder, hidden files included.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no leftovers";
    EXPECT_EQ(view.memo, (QStringList{kStart, "新版本正在更新！", "删除临时文件！", "Tenvoro新升级成功！"}));
    EXPECT_TRUE(view.boxes.isEmpty());
    ASSERT_FALSE(view.gauges.isEmpty());
    EXPECT_EQ(view.gauges.last(), 100);
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    EXPECT_EQ(reqs[0].headLines(), updtest::expectedHead(host));
    // headLines is compared with the same expected lines the download tests use.
    EXPECT_EQ(reqs[1].headLines(), updtest::expectedGet(host, 0));
}

TEST_F(RoadTest, AClientStartedDuringTheDownloadIsEndedBeforeTheReplace)
{
    updtest::serveClient(server, content, 2000, 10);
    QFile::remove(road.clientFile());
    QFile::copy(QStringLiteral("/bin/sleep"), road.clientFile());
    updtest::DummyProcesses procs;
    qint64 late = 0;
    // The first progress call starts a client from the program file in the middle of the download.
    // The run must still end it before replacing the file.
    view.onGauge = [&](int) {
        if (!late)
            late = procs.start(road.clientFile());
    };
    ASSERT_TRUE(road.run(view)) << road.error().toStdString();
    ASSERT_NE(late, 0);
    EXPECT_TRUE(procs.waitEnded(late));
    EXPECT_EQ(readAll(road.clientFile()), content);
}

TEST_F(RoadTest, KeepsThePermissionsOfTheOldClient)
{
    updtest::serveClient(server, content);
    ASSERT_TRUE(road.run(view));
    // The mask keeps the owner, user, group and other flags. The user flags mirror the owner's
    // because the test owns the file. The mode set in SetUp must survive the replace.
    EXPECT_EQ(QFile::permissions(road.clientFile()) & 0x7777,
              (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
               | QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
}

namespace {

struct RoadFailure {
    const char* name;
    std::function<void(HttpServer&, const QByteArray&, UpdateRoad&)> setUp;
};

// NotFound installs no route, so the server answers 404. NoServerSet clears the host. ShortBody
// sends 4000 of the 10000 bytes on the GET.
const RoadFailure kRoadFailures[] = {
    {"NoRangeSupport",
     [](HttpServer& s, const QByteArray& c, UpdateRoad&) {
         s.route("*", "/client_yc.rar", [c](const HttpRequest& r) { return HttpServer::fileReply(r, c, false); });
     }},
    {"NotFound", [](HttpServer&, const QByteArray&, UpdateRoad&) {}},
    {"ShortBody",
     [](HttpServer& s, const QByteArray& c, UpdateRoad&) {
         s.route("*", "/client_yc.rar", [c](const HttpRequest& r) {
             HttpReply x = HttpServer::fileReply(r, c, true);
             if (r.method == "GET")
                 x.sendBodyBytes = 4000;
             return x;
         });
     }},
    {"ServerDown", [](HttpServer& s, const QByteArray&, UpdateRoad&) { s.close(); }},
    {"NoServerSet", [](HttpServer&, const QByteArray&, UpdateRoad& road) { road.settings.host.clear(); }},
};

void PrintTo(const RoadFailure& c, std::ostream* os) { *os << c.name; }

class RoadFails : public RoadTest, public ::testing::WithParamInterface<RoadFailure> {};

} // namespace

// Whatever the fault, the old client stays intact and executable and the temp file is gone. The
// memo ends in the failure text, and the operator sees the disconnect box.
TEST_P(RoadFails, LeavesTheOldClientAndSaysSo)
{
    GetParam().setUp(server, content, road);
    EXPECT_FALSE(road.run(view));
    EXPECT_EQ(readAll(road.clientFile()), oldClient);
    EXPECT_TRUE(QFileInfo(road.clientFile()).isExecutable());
    EXPECT_FALSE(QFile::exists(road.tempFile()));
    EXPECT_EQ(view.memo, (QStringList{kStart, tv::updater::UpdateFailedText}));
    EXPECT_EQ(view.boxes, QStringList{"discon..."});
}

INSTANTIATE_TEST_SUITE_P(Faults, RoadFails, ::testing::ValuesIn(kRoadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// The download succeeds but the rename fails. So the memo has the updating line before the
// failure, and the box shows the failure text.
TEST_F(RoadTest, AClientThatCannotBeReplacedIsReportedAsAFailure)
{
    updtest::serveClient(server, content);
    // A folder in the client's place cannot be renamed over.
    QFile::remove(road.clientFile());
    program.write(QStringLiteral("Tenvoro物业租赁系统/keep"), "x");
    EXPECT_FALSE(road.run(view));
    EXPECT_EQ(readAll(road.clientFile() + "/keep"), QByteArray("x"));
    EXPECT_FALSE(QFile::exists(road.tempFile()));
    EXPECT_EQ(view.memo, (QStringList{kStart, "新版本正在更新！", tv::updater::UpdateFailedText}));
    EXPECT_EQ(view.boxes, QStringList{tv::updater::UpdateFailedText});
    // The leftover check counts files only, so the folder in the client's place is not counted.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no leftovers";
}

TEST_F(RoadTest, CancelledDownloadKeepsTheClientWithoutABox)
{
    updtest::serveClient(server, content, 1000, 20);
    // cancelRequested turns true after the first gauge, which stops the download mid-body.
    view.cancelAfterFirstBlock = true;
    EXPECT_FALSE(road.run(view));
    EXPECT_EQ(readAll(road.clientFile()), oldClient);
    EXPECT_FALSE(QFile::exists(road.tempFile()));
    // A cancel shows no box, unlike the faults above.
    EXPECT_TRUE(view.boxes.isEmpty());
    EXPECT_EQ(view.memo.last(), tv::updater::UpdateFailedText);
}

TEST(UpdateSettingsTest, ReadFromTheIniBesideTheProgram)
{
    tvtest::TempDir dir;
    const QString programDir = dir.path() + "/";
    // With no ini, the host is empty and the port is 80.
    auto s = tv::updater::UpdateSettings::read(programDir);
    EXPECT_TRUE(s.host.isEmpty());
    EXPECT_EQ(s.port, 80);
    dir.write("relayup.ini", "[Update]\nHost = upd.example.com\nport=8080\n");
    s = tv::updater::UpdateSettings::read(programDir);
    EXPECT_EQ(s.host, "upd.example.com");
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(s.url(), "http://upd.example.com:8080/client_yc.rar");
    // Section and key names match in any letter case. An out-of-range port falls back to 80, which
    // the URL then leaves out.
    dir.write("relayup.ini", "[update]\nhost=upd.example.com\nport=99999\n");
    s = tv::updater::UpdateSettings::read(programDir);
    EXPECT_EQ(s.port, 80);
    EXPECT_EQ(s.url(), "http://upd.example.com/client_yc.rar");
}
