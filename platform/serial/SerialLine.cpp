/*
 * Opens a configured port as a QSerialPort with the given line settings and hands incoming bytes
 * out in blocks. Reads gather in block_; the single-shot gap timer flushes them once the line has
 * stayed quiet for idleGapMs, or flushBlock runs at once when maxBlockBytes is reached. open must
 * succeed before write works. A resource error closes the line and emits lost.
 */
#include "platform/serial/SerialLine.h"

#include "platform/serial/PortNames.h"

#include <QFile>
#include <QTimer>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tv::serial {

namespace {
// Pseudo-terminals (majors 136-143) carry bytes but have no line: the kernel
// keeps them at 8 bits without parity and they have no modem lines.
bool isPseudoTerminal(const QString& device)
{
    struct stat st {};
    // A failed stat or anything that is not a character device counts as a real line.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}
} // namespace

SerialLine::SerialLine(QObject* parent) : QObject(parent)
{
    // Restarted by each read, so it fires only after a quiet gap.
    gap_ = new QTimer(this);
    gap_->setSingleShot(true);
    connect(gap_, &QTimer::timeout, this, &SerialLine::flushBlock);
}

SerialLine::~SerialLine() { close(); }

QString SerialLine::describe(QSerialPort::SerialPortError e) const
{
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("设备不存在");
    case QSerialPort::PermissionError:
        return QStringLiteral("没有使用权限或已被其他程序占用");
    case QSerialPort::OpenError:
        return QStringLiteral("已经打开");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("不支持所设的通讯参数");
    default:
        // For other errors, the port's own message is used, or an empty string when there is no
        // port.
        return port_ ? port_->errorString() : QString();
    }
}

bool SerialLine::open(const QString& portName, const LineSettings& settings, const QString& mapFile, QString* error)
{
    // Reopening first closes any earlier port and drops its half-gathered block.
    close();
    settings_ = settings;
    portName_ = portName.trimmed();
    device_ = DeviceForPort(portName_, mapFile);
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("串口%1（设备%2）打不开：%3").arg(portName_, device_, why);
        // Deleted at once rather than later, because no signal of this port is connected yet on
        // any failing path.
        delete port_;
        port_ = nullptr;
        return false;
    };
    if (device_.isEmpty())
        return fail(QStringLiteral("没有设置端口"));

    port_ = new QSerialPort(this);
    port_->setPortName(device_);
    if (!port_->open(QIODevice::ReadWrite))
        return fail(describe(port_->error()));
    // A bare name such as "ttyACM0" is looked up as /dev/ttyACM0.
    const bool pty = isPseudoTerminal(device_.startsWith(QLatin1Char('/')) ? device_ : QStringLiteral("/dev/") + device_);
    // Settings are applied in order and stop at the first failure, so port_->error() describes
    // that one. A refused parity is tolerated on pseudo-terminals.
    const bool lineOk = port_->setBaudRate(settings.baudRate) && port_->setDataBits(settings.dataBits)
                        && (port_->setParity(settings.parity) || pty) && port_->setStopBits(settings.stopBits)
                        && port_->setFlowControl(settings.flowControl);
    if (!lineOk) {
        const QString why = describe(port_->error());
        port_->close();
        return fail(why);
    }
    // Modem lines are a courtesy to adapters that power themselves from them;
    // lines without them (pseudo-terminals, some adapters) still carry data.
    port_->setDataTerminalReady(settings.dataTerminalReady);
    port_->setRequestToSend(settings.requestToSend);
    // Clears old errors and buffered bytes so stale data never becomes the first block.
    port_->clearError();
    port_->clear();

    // Connected only after setup succeeds, so nothing is delivered from a half-opened port.
    connect(port_, &QSerialPort::readyRead, this, &SerialLine::onReadyRead);
    connect(port_, &QSerialPort::errorOccurred, this, &SerialLine::onError);
    return true;
}

void SerialLine::close()
{
    gap_->stop();
    block_.clear();
    if (!port_)
        return;
    QSerialPort* p = port_;
    // port_ is cleared first, so slots running during close see no port.
    port_ = nullptr;
    p->disconnect(this);
    if (p->isOpen())
        p->close();
    // Deleted later because close can run inside the port's own errorOccurred signal through
    // onError.
    p->deleteLater();
}

bool SerialLine::isOpen() const { return port_ && port_->isOpen(); }

bool SerialLine::write(const QByteArray& bytes, QString* error)
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("串口没有打开");
        return false;
    }
    const qint64 n = port_->write(bytes);
    // A partial write counts as failure.
    if (n != bytes.size()) {
        if (error)
            *error = port_->errorString();
        return false;
    }
    port_->flush(); // hands the bytes to the device now if it takes them
    return true;
}

void SerialLine::onReadyRead()
{
    if (!port_)
        return;
    block_.append(port_->readAll());
    // The check follows the append, so a block may exceed the limit. With maxBlockBytes 256, a
    // 300-byte read goes out at once as one block.
    if (block_.size() >= settings_.maxBlockBytes) {
        flushBlock();
        return;
    }
    gap_->start(settings_.idleGapMs);
}

void SerialLine::flushBlock()
{
    gap_->stop();
    if (block_.isEmpty())
        return;
    // The buffer is copied and cleared before the emit, so a slot that reads again or reopens
    // starts from an empty block.
    const QByteArray b = block_;
    block_.clear();
    emit blockReceived(b);
}

void SerialLine::onError(QSerialPort::SerialPortError e)
{
    // Only ResourceError, as when a device disappears, ends the line; other errors are left to the
    // caller's next write.
    if (e != QSerialPort::ResourceError || !port_)
        return;
    // The message is read before close, because close drops the port.
    const QString why = port_->errorString();
    close();
    emit lost(why);
}

} // namespace tv::serial
