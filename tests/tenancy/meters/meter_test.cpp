// The smart-meter client: frames byte for byte, answers decoded block by
// block, and the client against the meter simulator on a pseudo-terminal
// (answers, error answers, silence, late and foreign answers, garbled
// blocks, closing and reopening the port, callbacks of closed forms).
#include "tenancy/meters/zdb.h"

#include "tests/sim/MeterSim.h"
#include "tests/support/QtValues.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
QString spaced(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

const QString kMeterA = QStringLiteral("000012345678");
const QString kMeterB = QStringLiteral("210987654321");
const QString kMeterC = QStringLiteral("000000000777");

TEST(MeterFrames, RequestsAreBuiltByteForByte)
{
    const struct {
        const char* meter;
        const char* kind; // read, off, on
        const char* frame;
    } cases[] = {
        {"000012345678", "read", "68 78 56 34 12 00 00 68 01 02 43 C3 ED 16"},
        {"210987654321", "read", "68 21 43 65 87 09 21 68 01 02 43 C3 53 16"},
        {"000012345678", "off", "68 78 56 34 12 00 00 68 04 08 5B F3 C9 A6 74 85 88 66 94 16"},
        {"000012345678", "on", "68 78 56 34 12 00 00 68 04 08 5B F3 C9 A6 74 85 99 CC 0B 16"},
        {" 00001234abcd ", "read", "68 CD AB 34 12 00 00 68 01 02 43 C3 97 16"},
    };
    for (const auto& c : cases) {
        QByteArray f;
        QString error;
        const QString kind = QString::fromLatin1(c.kind);
        const bool ok = kind == QLatin1String("read")
                            ? zdb::BuildReadFrame(QString::fromLatin1(c.meter), f, error)
                            : zdb::BuildWriteFrame(QString::fromLatin1(c.meter),
                                                   QString::fromLatin1(kind == QLatin1String("off") ? zdb::CommandPowerOff
                                                                                                   : zdb::CommandPowerOn),
                                                   f, error);
        ASSERT_TRUE(ok) << c.meter << " " << error.toStdString();
        EXPECT_EQ(spaced(f), QString::fromLatin1(c.frame)) << c.meter << " " << c.kind;
    }
}

TEST(MeterFrames, AMeterNumberMustBeTwelveHexDigits)
{
    for (const char* bad : {"12345678901G", "", "12345", "0000123456789", "00001234567 ", "0x0012345678"}) {
        QByteArray f;
        QString error;
        EXPECT_FALSE(zdb::BuildReadFrame(QString::fromLatin1(bad), f, error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("发送失败:"))) << bad;
        error.clear();
        EXPECT_FALSE(zdb::BuildWriteFrame(QString::fromLatin1(bad), QStringLiteral("3355"), f, error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("发送失败:"))) << bad;
    }
}

TEST(MeterFrames, OffsetAndChecksum)
{
    QByteArray f = hex("68 78 56 34 12 00 00 68 04 03 00 CD FF");
    zdb::AddFrameOffset(f);
    EXPECT_EQ(spaced(f), QStringLiteral("68 78 56 34 12 00 00 68 04 03 33 00 32"));
    zdb::RemoveFrameOffset(f);
    EXPECT_EQ(spaced(f), QStringLiteral("68 78 56 34 12 00 00 68 04 03 00 CD FF"));
    EXPECT_EQ(zdb::FrameChecksum(hex("FF 02 10"), 0, 3), 0x11);
}

TEST(MeterAnswers, EachBlockGivesItsTexts)
{
    const QString frameError = QStringLiteral("数据帧错误");
    const struct {
        const char* block;
        QStringList status;
        QStringList value;
    } cases[] = {
        {"68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 51 16", {}, {"9010=123456.78"}},
        {"FE FE FE FE 68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 51 16", {}, {"9010=123456.78"}},
        {"FE FE FE FE FE 68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 51 16", {frameError}, {}},
        {"68 78 56 34 12 00 00 68 81 06 43 C3 89 67 45 33 D9 16", {}, {"9010=001234.56"}},
        {"68 78 56 34 12 00 00 68 A1 06 43 C3 AB 89 67 45 71 16", {"读数据 正常应答,有后续帧"}, {"9010=123456.78"}},
        {"68 78 56 34 12 00 00 68 81 03 53 F3 38 E6 16", {}, {"C020=05"}},
        {"68 78 56 34 12 00 00 68 84 00 68 16", {}, {}},
        {"68 78 56 34 12 00 00 68 C4 01 37 E0 16", {"写数据 异常应答  密码错"}, {}},
        {"68 78 56 34 12 00 00 68 C1 01 36 DC 16", {"读数据 异常应答 无后续帧 非法数据 数据标识错"}, {}},
        {"68 78 56 34 12 00 00 68 C3 01 33 DB 16", {" 错误"}, {}},
        {"68 78 56 34 12 00 00 68 CA 01 3B EA 16", {""}, {}},
        {"68 78 56 34 12 00 00 68 C2 01 73 1A 16", {"读后续数据帧 异常应答 无后续帧  费率数超"}, {}},
        {"68 78 56 34 12 00 00 68 82 00 66 16", {"读后续数据帧 正常应答 无后续帧"}, {}},
        {"68 78 56 34 12 00 00 68 A2 00 86 16", {"读后续数据帧 正常应答 有后续帧"}, {}},
        {"68 78 56 34 12 00 00 68 8A 00 6E 16", {"写通讯地址 正常应答"}, {}},
        {"68 78 56 34 12 00 00 68 8C 00 70 16", {"确认更改通讯速率 正常应答"}, {}},
        {"68 78 56 34 12 00 00 68 8F 00 73 16", {"修改密码 正常应答"}, {}},
        // garbled: bad checksum, no end byte, cut short, second start byte missing, nothing at all
        {"68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 52 16", {frameError}, {}},
        {"68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 51 17", {frameError}, {}},
        {"68 78 56 34 12 00 00 68 81 06 43 C3 AB 89", {frameError}, {}},
        {"68 78 56 34 12 00 00 00 84 00 00 16", {frameError}, {}},
        {"", {frameError}, {}},
        // a read answer without its four value bytes is no reading
        {"68 78 56 34 12 00 00 68 81 02 43 C3 6D 16", {frameError}, {}},
    };
    for (const auto& c : cases) {
        const zdb::Reply r = zdb::ParseBlock(hex(c.block));
        EXPECT_EQ(QStringList(r.statusTexts), c.status) << c.block;
        EXPECT_EQ(QStringList(r.valueTexts), c.value) << c.block;
    }
    // Every flag of an error byte, bits 3 and 7 adding nothing.
    EXPECT_EQ(zdb::ErrorReplyText(0xC4, 0xFF),
              QStringLiteral("写数据 异常应答  非法数据 数据标识错 密码错 年时区数超 日时段数超 费率数超"));
    EXPECT_EQ(zdb::ErrorReplyText(0xC1, 0x88), QStringLiteral("读数据 异常应答 无后续帧"));
}

TEST(MeterAnswers, AShortBlockAfterAGoodOneIsStillRefused)
{
    // Each block stands alone: nothing of an earlier frame completes a later one.
    const QByteArray good = hex("68 78 56 34 12 00 00 68 81 06 43 C3 AB 89 67 45 51 16");
    ASSERT_TRUE(zdb::ParseBlock(good).valid);
    EXPECT_FALSE(zdb::ParseBlock(good.left(16)).valid);
    // A length byte pointing past the end of the block.
    EXPECT_FALSE(zdb::ParseBlock(hex("68 78 56 34 12 00 00 68 81 FF 43 C3 16")).valid);
}

// The client against the simulator. The receiver and its timer live for the
// whole run; each case opens the port on a fresh simulator and closes it.
class MeterClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.isOpen()) << sim.errorString().toStdString();
        sim.addMeter(kMeterA, 123456);    // 1234.56 kWh
        sim.addMeter(kMeterB, 98765410);  // 987654.10 kWh
        QString error;
        ASSERT_TRUE(OpenMeterPort(sim.device(), 1200, error)) << error.toStdString();
        ASSERT_NE(MeterReceiver(), nullptr);
        owner = std::make_unique<QObject>();
        MeterReceiver()->SetOnStatus(owner.get(), [this](const QString& t) { log << QStringLiteral("S:") + t; });
        MeterReceiver()->SetOnValue(owner.get(), [this](const QString& t) { log << QStringLiteral("V:") + t; });
    }
    void TearDown() override
    {
        QString error;
        CloseMeterPort(error);
        if (MeterReceiver())
            MeterReceiver()->timer()->stop();
    }
    // Waits until the request in flight ended.
    bool waitFinished(QSignalSpy& spy, int n = 1, int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return spy.size() >= n; }, timeoutMs);
    }

    tvsim::MeterSim sim;
    std::unique_ptr<QObject> owner;
    QStringList log;
};

TEST_F(MeterClient, ReadsEnergyAndSwitchesPowerOffAndOn)
{
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error)) << error.toStdString();
    EXPECT_TRUE(MeterReceiver()->timer()->isActive());
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(spaced(sim.requests().value(0)), QStringLiteral("68 78 56 34 12 00 00 68 01 02 43 C3 ED 16"));
    EXPECT_EQ(log, QStringList{QStringLiteral("V:9010=001234.56")});
    EXPECT_FALSE(MeterReceiver()->timer()->isActive());
    EXPECT_EQ(finished.at(0).at(2).value<MeterOutcome>(), MeterOutcome::Answered);
    // Answered: nothing waits any more, so a tick now finds no request.
    EXPECT_FALSE(MeterReceiver()->pending());

    ASSERT_TRUE(MeterPowerOff(kMeterA, error)) << error.toStdString();
    ASSERT_TRUE(waitFinished(finished, 2));
    EXPECT_EQ(spaced(sim.requests().value(1)),
              QStringLiteral("68 78 56 34 12 00 00 68 04 08 5B F3 C9 A6 74 85 88 66 94 16"));
    EXPECT_FALSE(sim.powerOn(kMeterA));
    EXPECT_EQ(finished.at(1).at(0).toString(), kMeterA);
    EXPECT_EQ(finished.at(1).at(1).value<quint8>(), 0x04);
    EXPECT_EQ(finished.at(1).at(2).value<MeterOutcome>(), MeterOutcome::Answered);

    ASSERT_TRUE(MeterPowerOn(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished, 3));
    EXPECT_TRUE(sim.powerOn(kMeterA));
    // A switch answered normally reports nothing through the callbacks.
    EXPECT_EQ(log, QStringList{QStringLiteral("V:9010=001234.56")});

    // A slow meter with wake-up bytes, a byte every 20 ms: still one answer.
    tvsim::MeterSim::Behaviour slow;
    slow.leading = hex("FE FE");
    slow.byteGapMs = 20;
    sim.setBehaviour(kMeterB, slow);
    ASSERT_TRUE(ReadMeterEnergy(kMeterB, error));
    ASSERT_TRUE(waitFinished(finished, 4));
    EXPECT_EQ(log.last(), QStringLiteral("V:9010=987654.10"));
}

TEST_F(MeterClient, ErrorAnswersGiveTheirTextAndNoValue)
{
    tvsim::MeterSim::Behaviour refusing;
    refusing.errorCode = 0x04;
    sim.setBehaviour(kMeterA, refusing);
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    ASSERT_TRUE(MeterPowerOff(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(log, QStringList{QStringLiteral("S:写数据 异常应答  密码错")});
    EXPECT_EQ(finished.at(0).at(2).value<MeterOutcome>(), MeterOutcome::Refused);
    EXPECT_EQ(finished.at(0).at(3).toString(), QStringLiteral("写数据 异常应答  密码错"));
    EXPECT_TRUE(sim.powerOn(kMeterA));

    refusing.errorCode = 0x02;
    sim.setBehaviour(kMeterA, refusing);
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished, 2));
    EXPECT_EQ(log.last(), QStringLiteral("S:读数据 异常应答 无后续帧 数据标识错"));
    EXPECT_EQ(log.size(), 2);
}

TEST_F(MeterClient, ASilentMeterTimesOutAfterOneAndAHalfSeconds)
{
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(MeterPowerOn(kMeterC, error)); // not on the bus: no answer
    ASSERT_TRUE(MeterReceiver()->pending());
    ASSERT_TRUE(waitFinished(finished, 1, 4000));
    EXPECT_GE(t.elapsed(), 1400);
    EXPECT_EQ(log, (QStringList{QStringLiteral("S:从站无应答: 超时"), QStringLiteral("V:电表异常")}));
    EXPECT_EQ(finished.at(0).at(2).value<MeterOutcome>(), MeterOutcome::TimedOut);
    EXPECT_FALSE(MeterReceiver()->pending());
    EXPECT_EQ(sim.requests().size(), 1);

    // A tick with no request waiting (the timer started by hand).
    log.clear();
    MeterReceiver()->TimeoutElapsed();
    EXPECT_EQ(log, (QStringList{QStringLiteral("S:从站无应答"), QStringLiteral("V:电表异常")}));
}

// A request sent while another still waits ends the waiting one first, told
// so, instead of dropping it without an outcome.
TEST_F(MeterClient, ARequestSentBeforeTheAnswerEndsTheWaitingOneAsSuperseded)
{
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    ASSERT_TRUE(MeterPowerOff(kMeterC, error)); // not on the bus: it would wait
    ASSERT_TRUE(MeterReceiver()->pending());
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_EQ(finished.size(), 1); // before the next was sent
    EXPECT_EQ(finished.at(0).at(0).toString(), kMeterC);
    EXPECT_EQ(finished.at(0).at(1).value<quint8>(), 0x04);
    EXPECT_EQ(finished.at(0).at(2).value<MeterOutcome>(), MeterOutcome::Superseded);
    EXPECT_EQ(finished.at(0).at(3).toString(), QStringLiteral("上一指令未完成"));
    ASSERT_TRUE(waitFinished(finished, 2));
    EXPECT_EQ(finished.at(1).at(0).toString(), kMeterA);
    EXPECT_EQ(finished.at(1).at(2).value<MeterOutcome>(), MeterOutcome::Answered);
    EXPECT_EQ(log, (QStringList{QStringLiteral("S:上一指令未完成"), QStringLiteral("V:9010=001234.56")}));
}

TEST_F(MeterClient, ALateAnswerIsNeverTakenForTheNextMeter)
{
    tvsim::MeterSim::Behaviour late;
    late.delayMs = 1800;
    sim.setBehaviour(kMeterA, late);
    tvsim::MeterSim::Behaviour slowish;
    slowish.delayMs = 900;
    sim.setBehaviour(kMeterB, slowish);

    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished, 1, 4000));
    EXPECT_EQ(log.last(), QStringLiteral("V:电表异常"));
    // A's answer arrives while B's request waits; only B's own answer is taken.
    ASSERT_TRUE(ReadMeterEnergy(kMeterB, error));
    ASSERT_TRUE(waitFinished(finished, 2, 4000));
    ASSERT_TRUE(sim.waitForQuiet());
    EXPECT_EQ(log, (QStringList{QStringLiteral("S:从站无应答: 超时"), QStringLiteral("V:电表异常"),
                                QStringLiteral("V:9010=987654.10")}));
    EXPECT_EQ(finished.at(1).at(0).toString(), kMeterB);
}

TEST_F(MeterClient, ForeignAndGarbledBlocksLeaveTheRequestWaiting)
{
    tvsim::MeterSim::Behaviour slowish;
    slowish.delayMs = 1000;
    sim.setBehaviour(kMeterA, slowish);
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(sim.waitForRequests(1));
    // Before A answers: B's reading, then A's reading with a bad checksum,
    // then a write answer of A to a read.
    sim.send(tvsim::MeterSim::frame(kMeterB, 0x81, hex("10 90 10 00 00 00")));
    QTest::qWait(250);
    sim.send(tvsim::MeterSim::frame(kMeterA, 0x81, hex("10 90 99 99 00 00"), true));
    QTest::qWait(250);
    sim.send(tvsim::MeterSim::frame(kMeterA, 0x84, QByteArray()));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(log, (QStringList{QStringLiteral("S:数据帧错误"), QStringLiteral("V:9010=001234.56")}));
    EXPECT_EQ(finished.at(0).at(2).value<MeterOutcome>(), MeterOutcome::Answered);
}

TEST_F(MeterClient, ThePortClosesAndOpensAgainKeepingTheCallbacks)
{
    QString error;
    ASSERT_TRUE(CloseMeterPort(error));
    EXPECT_EQ(MeterLine(), nullptr);
    EXPECT_FALSE(CloseMeterPort(error));
    EXPECT_EQ(error, QStringLiteral("通讯组件未创建"));
    for (auto send : {ReadMeterEnergy, MeterPowerOff, MeterPowerOn}) {
        error.clear();
        EXPECT_FALSE(send(kMeterA, error));
        EXPECT_EQ(error, QStringLiteral("通讯组件未创建"));
    }
    EXPECT_FALSE(MeterReceiver()->pending());

    ASSERT_TRUE(OpenMeterPort(sim.device(), 1200, error)) << error.toStdString();
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(log, QStringList{QStringLiteral("V:9010=001234.56")});

    // A bad number is refused before anything is written.
    error.clear();
    EXPECT_FALSE(MeterPowerOff(QStringLiteral("1234"), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("发送失败:")));
    EXPECT_EQ(sim.requests().size(), 1);

    // Opening a device that is not there fails with the device named and
    // leaves no port; the client carries on.
    EXPECT_FALSE(OpenMeterPort(QStringLiteral("/dev/tenvoro-no-meter-port"), 1200, error));
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/tenvoro-no-meter-port"))) << error.toStdString();
    EXPECT_EQ(MeterLine(), nullptr);
    EXPECT_FALSE(ReadMeterEnergy(kMeterA, error));
    EXPECT_EQ(error, QStringLiteral("通讯组件未创建"));
}

TEST_F(MeterClient, CallbacksOfAGoneOrClosedFormAreNotCalled)
{
    QSignalSpy finished(MeterReceiver(), &TCommRecv::requestFinished);
    QString error;
    owner.reset(); // the form is gone
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_TRUE(log.isEmpty());

    // A form that closes clears its own callbacks and no one else's.
    QObject form, other;
    QStringList got;
    MeterReceiver()->SetOnValue(&form, [&](const QString& t) { got << t; });
    MeterReceiver()->SetOnStatus(&other, [&](const QString& t) { got << QStringLiteral("S:") + t; });
    MeterReceiver()->ClearCallbacks(&form);
    sim.setBehaviour(kMeterA, [] {
        tvsim::MeterSim::Behaviour b;
        b.control = 0xA1;
        return b;
    }());
    ASSERT_TRUE(ReadMeterEnergy(kMeterA, error));
    ASSERT_TRUE(waitFinished(finished, 2));
    EXPECT_EQ(got, QStringList{QStringLiteral("S:读数据 正常应答,有后续帧")});
    MeterReceiver()->ClearCallbacks(&other);
}

} // namespace
