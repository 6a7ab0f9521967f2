#pragma once
// Serial port names as the operator configures them ("COM1" .. "COM7" in the
// settings) and the Linux devices they stand for.
//
//   "COMn" (any letter case): the device set for it in the port map, else
//   /dev/ttyUSB{n-1} (USB adapters are what offices plug in). The port map is
//   the section [ComPorts] of an INI file, one key per port: COM1=/dev/ttyS0.
//   Any other name is a device path and is used as given ("/dev/ttyS0",
//   "/dev/serial/by-id/...", "ttyACM0").
#include <QString>

namespace tv::serial {

// The INI section holding the port map.
QString PortMapSection(); // "ComPorts"

// n for "COMn" (n >= 1), else 0.
int ComPortNumber(const QString& portName);

// The device to open for a configured port name; mapFile may be empty or missing.
QString DeviceForPort(const QString& portName, const QString& mapFile = QString());

} // namespace tv::serial
