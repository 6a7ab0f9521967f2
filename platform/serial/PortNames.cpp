/*
 * Turns a configured port name into a device path: COMn names go through the INI port map, with a
 * USB adapter device as fallback; other names pass through trimmed.
 */
#include "platform/serial/PortNames.h"

#include "platform/ini/IniFile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tv::serial {

QString PortMapSection() { return QStringLiteral("ComPorts"); }

int ComPortNumber(const QString& portName)
{
    // One to three digits, so "COM1000" is not a port number. "COM0" matches but gives 0 below.
    static const QRegularExpression re(QStringLiteral("^COM([0-9]{1,3})$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(portName.trimmed());
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(1).toInt();
    return n >= 1 ? n : 0;
}

QString DeviceForPort(const QString& portName, const QString& mapFile)
{
    const QString name = portName.trimmed();
    const int n = ComPortNumber(name);
    if (n == 0)
        return name;
    if (!mapFile.isEmpty() && QFileInfo::exists(mapFile)) {
        const QString mapped =
            tv::ini::IniFile(mapFile).readString(PortMapSection(), QStringLiteral("COM%1").arg(n)).trimmed();
        if (!mapped.isEmpty())
            return mapped;
    }
    // Unmapped COM1 becomes /dev/ttyUSB0 and COM3 becomes /dev/ttyUSB2.
    return QStringLiteral("/dev/ttyUSB%1").arg(n - 1);
}

} // namespace tv::serial
