// The serial line: port names to devices, opening (also where there is no
// device), writing, and received bytes cut into blocks by the idle gap.
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialLine.h"

#include "tests/sim/MeterSim.h"
#include "tests/support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using tv::serial::DeviceForPort;
using tv::serial::LineSettings;
using tv::serial::SerialLine;

TEST(SerialPortNames, ComNamesMapToUsbAdaptersOrToTheSetDevice)
{
    tvtest::TempDir dir;
    const QString map = dir.write(QStringLiteral("fields.ini"),
                                  "[Ffield]\ndb_dk=COM2\n[ComPorts]\nCOM2=/dev/ttyS1\ncom5 = /dev/serial/by-id/meter\n");
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM1", "/dev/ttyUSB0"},          {"com3", "/dev/ttyUSB2"},     {" COM7 ", "/dev/ttyUSB6"},
        {"COM2", "/dev/ttyS1"},            {"COM5", "/dev/serial/by-id/meter"},
        {"/dev/ttyACM0", "/dev/ttyACM0"}, {"ttyS0", "ttyS0"},           {"COM0", "COM0"},
        {"COMX", "COMX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceForPort(QString::fromUtf8(c.name), map), QString::fromUtf8(c.device)) << c.name;
    // Without a map file every COMn is its USB adapter.
    EXPECT_EQ(DeviceForPort(QStringLiteral("COM2")), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(DeviceForPort(QStringLiteral("COM2"), dir.path() + QStringLiteral("/missing.ini")),
              QStringLiteral("/dev/ttyUSB1"));
}

TEST(SerialLine, AMissingDeviceIsRefusedWithTheDeviceNamed)
{
    tvtest::TempDir dir;
    const QString map = dir.write(QStringLiteral("fields.ini"), "[ComPorts]\nCOM4=/dev/tenvoro-no-such-tty\n");
    SerialLine line;
    QString error;
    EXPECT_FALSE(line.open(QStringLiteral("COM4"), LineSettings(), map, &error));
    EXPECT_FALSE(line.isOpen());
    EXPECT_TRUE(error.contains(QStringLiteral("COM4"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/tenvoro-no-such-tty"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("设备不存在"))) << error.toStdString();

    error.clear();
    EXPECT_FALSE(line.write("x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SerialLine, WritesInOnePieceAndCutsBlocksAtTheIdleGap)
{
    tvsim::MeterSim sim;
    ASSERT_TRUE(sim.isOpen()) << sim.errorString().toStdString();
    SerialLine line;
    QString error;
    ASSERT_TRUE(line.open(sim.device(), LineSettings(), QString(), &error)) << error.toStdString();
    EXPECT_EQ(line.device(), sim.device());

    // A whole frame written reaches the other end as one frame.
    const QByteArray frame = tvsim::MeterSim::frame(QStringLiteral("000012345678"), 0x01, QByteArray::fromHex("1090"));
    ASSERT_TRUE(line.write(frame, &error)) << error.toStdString();
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests().value(0).toHex(' '), frame.toHex(' '));

    // Bytes with short pauses (a slow meter at 1200 baud) make one block; a
    // pause longer than the gap starts the next.
    QSignalSpy blocks(&line, &SerialLine::blockReceived);
    sim.send("\x68\x01");
    QTest::qWait(60);
    sim.send("\x02\x03");
    QTest::qWait(60);
    sim.send("\x16");
    ASSERT_TRUE(blocks.wait(2000));
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks.at(0).at(0).toByteArray(), QByteArray("\x68\x01\x02\x03\x16"));

    sim.send("AB");
    ASSERT_TRUE(blocks.wait(2000));
    QTest::qWait(300);
    sim.send("CD");
    ASSERT_TRUE(blocks.wait(2000));
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks.at(1).at(0).toByteArray(), QByteArray("AB"));
    EXPECT_EQ(blocks.at(2).at(0).toByteArray(), QByteArray("CD"));

    // Closed and opened again, the line carries bytes as before.
    line.close();
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.write("x", &error));
    ASSERT_TRUE(line.open(sim.device(), LineSettings(), QString(), &error)) << error.toStdString();
    sim.clearLog();
    ASSERT_TRUE(line.write(frame, &error));
    ASSERT_TRUE(sim.waitForRequests(1));
}
