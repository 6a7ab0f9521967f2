/*
 * Simulates a meter bus on a pseudo-terminal pair for tests. The client opens the slave end, and
 * the simulator reads the master end. onReadable gathers bytes into in_, cuts out well-formed
 * frames and logs each one. It passes each frame to handle, which looks up the meter by address
 * and builds the answer. answer then writes that answer at once, or schedules it on timers counted
 * by scheduled_. Everything runs on the owning thread, so answers only go out while that thread
 * processes events.
 */
#include "tests/sim/MeterSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <functional>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace tvsim {

namespace {
// Every data byte is sent with this added (mod 256) and has it subtracted on receipt.
constexpr quint8 kOffset = 0x33;

QString norm(const QString& meterNo) { return meterNo.trimmed().toUpper(); }

// The address goes out lowest digit pair first: "112233445566" gives 66 55 44 33 22 11. A number
// that is not exactly twelve characters after trimming gives six zero bytes.
QByteArray addressBytes(const QString& meterNo)
{
    QByteArray a(6, '\0');
    const QString n = norm(meterNo);
    for (int i = 0; i < 6 && n.size() == 12; ++i)
        a[i] = char(n.mid(10 - 2 * i, 2).toUInt(nullptr, 16));
    return a;
}

// The condition is checked before the deadline, so a condition already met returns true even with
// a zero timeout. Events are processed in slices of at most 20 ms, with a 2 ms sleep between
// slices.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
} // namespace

MeterSim::MeterSim()
{
    char name[128] = {};
    // On failure error_ is set and both descriptors stay -1, so isOpen() is false, no notifier
    // exists and writeNow does nothing.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        master_ = slave_ = -1;
        return;
    }
    device_ = QString::fromLocal8Bit(name);
    // Raw both ways, so no byte is changed or echoed whatever the client sets.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MeterSim::onReadable);
}

MeterSim::~MeterSim()
{
    // The notifier is deleted before the descriptor it watches is closed.
    delete notifier_;
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

void MeterSim::addMeter(const QString& meterNo, qint64 energyHundredths, bool powerOn)
{
    Meter m;
    m.energy = energyHundredths;
    m.on = powerOn;
    meters_.insert(norm(meterNo), m);
}

// Both setters use operator[], so an unknown number is added as a default meter, which then
// answers.
void MeterSim::setEnergy(const QString& meterNo, qint64 energyHundredths) { meters_[norm(meterNo)].energy = energyHundredths; }
void MeterSim::setBehaviour(const QString& meterNo, const Behaviour& b) { meters_[norm(meterNo)].b = b; }
// An unknown number gives a default Meter, whose on is true.
bool MeterSim::powerOn(const QString& meterNo) const { return meters_.value(norm(meterNo)).on; }

void MeterSim::clearLog()
{
    requests_.clear();
    replies_.clear();
}

bool MeterSim::waitForRequests(int n, int timeoutMs)
{
    return waitUntil([&] { return requests_.size() >= n; }, timeoutMs);
}

bool MeterSim::waitForQuiet(int timeoutMs)
{
    // scheduled_ counts the timers from answer() that have not fired yet.
    return waitUntil([&] { return scheduled_ == 0; }, timeoutMs);
}

// The checksum is the sum mod 256 of every byte from the first 68h through the last data byte.
// badChecksum adds one to it. With empty data the frame is 12 bytes.
QByteArray MeterSim::frame(const QString& meterNo, quint8 control, const QByteArray& data, bool badChecksum)
{
    QByteArray f;
    f.append(char(0x68));
    f.append(addressBytes(meterNo));
    f.append(char(0x68));
    f.append(char(control));
    f.append(char(data.size()));
    for (char c : data)
        f.append(char(quint8(c) + kOffset));
    quint8 sum = 0;
    for (char c : f)
        sum += quint8(c);
    f.append(char(badChecksum ? quint8(sum + 1) : sum));
    f.append(char(0x16));
    return f;
}

QString MeterSim::meterNoOf(const QByteArray& f)
{
    QString s;
    // If the frame is shorter than seven bytes, the loop stops early or never runs, and the result
    // is shorter or empty.
    for (int i = 6; i >= 1 && i < f.size(); --i)
        s += QStringLiteral("%1").arg(quint8(f[i]), 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

void MeterSim::send(const QByteArray& bytes) { writeNow(bytes); }

void MeterSim::writeNow(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // On EINTR or EAGAIN the write is retried after 1 ms. Any other error drops the rest
            // of the bytes without a report.
            if (errno == EINTR || errno == EAGAIN) {
                QThread::msleep(1);
                continue;
            }
            return;
        }
        done += n;
    }
}

void MeterSim::onReadable()
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break; // EAGAIN: all read; EIO: no client has the terminal open
        in_.append(buf, int(n));
    }
    // Frames: 68 A0..A5 68 C L DATA CS 16; anything else is skipped byte by byte.
    while (!in_.isEmpty()) {
        if (quint8(in_[0]) != 0x68) {
            in_.remove(0, 1);
            continue;
        }
        // Byte 9 is the length L, so ten bytes are needed before the frame size 12 + L is known.
        if (in_.size() < 10)
            return;
        const int total = 12 + quint8(in_[9]);
        if (in_.size() < total)
            return;
        quint8 sum = 0;
        for (int i = 0; i < total - 2; ++i)
            sum += quint8(in_[i]);
        // A failed check drops only the leading 68h and scans again, so a real frame that starts
        // inside rejected bytes is still found.
        if (quint8(in_[7]) != 0x68 || quint8(in_[total - 2]) != sum || quint8(in_[total - 1]) != 0x16) {
            in_.remove(0, 1);
            continue;
        }
        const QByteArray f = in_.left(total);
        in_.remove(0, total);
        // The frame is logged and signalled before handle, so silent and unknown meters still
        // appear in requests().
        requests_.append(f);
        emit requestReceived(f);
        handle(f);
    }
}

void MeterSim::handle(const QByteArray& f)
{
    const QString no = meterNoOf(f);
    auto it = meters_.find(no);
    if (it == meters_.end())
        return; // not on this bus
    Meter& m = it.value();
    if (m.b.silent)
        return;
    QByteArray data;
    for (int i = 10; i < f.size() - 2; ++i)
        data.append(char(quint8(f[i]) - kOffset));
    const quint8 control = quint8(f[8]);
    // The data item is the first two decoded data bytes, low byte first. The value is -1 when
    // there are fewer than two.
    const int di = data.size() >= 2 ? quint8(data[0]) | (quint8(data[1]) << 8) : -1;

    if (control == 0x01) {
        // errorCode takes precedence over every other check, including the data item.
        if (m.b.errorCode >= 0)
            return answer(no, m.b, 0xC1, QByteArray(1, char(m.b.errorCode)));
        if (di != 0x9010)
            return answer(no, m.b, 0xC1, QByteArray(1, char(0x02)));
        QByteArray d = data.left(2);
        qint64 v = m.energy;
        // Only the last eight decimal digits go out. For example, energy 123456 becomes 56 34 12
        // 00, after the echoed data item bytes.
        for (int i = 0; i < 4; ++i) { // BCD, lowest pair first
            const int pair = int(v % 100);
            v /= 100;
            d.append(char(((pair / 10) << 4) | (pair % 10)));
        }
        return answer(no, m.b, m.b.control >= 0 ? quint8(m.b.control) : 0x81, d);
    }
    if (control == 0x04) {
        if (m.b.errorCode >= 0)
            return answer(no, m.b, 0xC4, QByteArray(1, char(m.b.errorCode)));
        // The write request must be exactly the data item (2 bytes), the password (4 bytes) and
        // the command (2 bytes). Errors 02, 04 and 01 mark a bad size or item, a wrong password
        // and an unknown command.
        if (data.size() != 8 || di != 0xC028)
            return answer(no, m.b, 0xC4, QByteArray(1, char(0x02)));
        if (data.mid(2, 4) != QByteArray::fromHex("96734152"))
            return answer(no, m.b, 0xC4, QByteArray(1, char(0x04)));
        const QByteArray cmd = data.mid(6, 2);
        if (cmd == QByteArray::fromHex("5533"))
            m.on = false;
        else if (cmd == QByteArray::fromHex("6699"))
            m.on = true;
        else
            return answer(no, m.b, 0xC4, QByteArray(1, char(0x01)));
        return answer(no, m.b, m.b.control >= 0 ? quint8(m.b.control) : 0x84, QByteArray());
    }
    // Other requests are not simulated: no answer.
}

void MeterSim::answer(const QString& meterNo, const Behaviour& b, quint8 control, const QByteArray& data)
{
    const QByteArray bytes =
        b.leading + frame(b.answerAs.isEmpty() ? meterNo : b.answerAs, control, data, b.badChecksum);
    // The reply is logged and signalled when it is scheduled, which may be before it is written.
    replies_.append(bytes);
    emit replySent(bytes);
    if (b.delayMs <= 0 && b.byteGapMs <= 0) {
        writeNow(bytes);
        return;
    }
    if (b.byteGapMs <= 0) {
        ++scheduled_;
        // The timers use this as their context object, so pending writes are dropped if the
        // simulator is destroyed.
        QTimer::singleShot(b.delayMs, this, [this, bytes] {
            writeNow(bytes);
            --scheduled_;
        });
        return;
    }
    // With a byte gap, each byte gets its own timer at delayMs + i * byteGapMs. For example, delay
    // 100 and gap 5 put byte 0 at 100 ms and byte 3 at 115 ms.
    for (int i = 0; i < bytes.size(); ++i) {
        ++scheduled_;
        QTimer::singleShot(b.delayMs + i * b.byteGapMs, Qt::PreciseTimer, this, [this, c = bytes.mid(i, 1)] {
            writeNow(c);
            --scheduled_;
        });
    }
}

} // namespace tvsim
