/*
 * Builds and decodes the serial frames of smart electricity meters, and runs one request at a time
 * against them. A frame is a head (start byte, six address bytes, start byte, control code), a
 * length byte, data bytes shifted by the offset, a byte-sum checksum and the end byte; ParseBlock
 * checks the same layout on a received block. The send helper builds a frame, supersedes any
 * request still pending in TCommRecv, writes the frame to the process-wide line and then registers
 * the new request. TCommRecv turns an answer, a time-out or a superseding into status and value
 * callbacks, then a requestFinished signal. OpenMeterPort must run before any request, because it
 * creates both the receiver and the line.
 */
#include "tenancy/meters/zdb.h"

#include "tenancy/engine/RowValues.h"

#include "core/DataModule.h"
#include "core/DataModule_Checks.h"
#include "core/Session.h"
#include "core/SqlText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/serial/SerialLine.h"

#include <QTimer>

namespace zdb {

namespace {
constexpr quint8 kStart = 0x68;
constexpr quint8 kEnd = 0x16;
constexpr quint8 kOffset = 0x33;
// ParseBlock keeps at most this many bytes from the start byte on. A frame therefore needs len+12
// <= 256, so any length byte above 244 fails the size check.
constexpr int kFrameBuffer = 256; // the longest answer taken

QString sendFailed(const QString& why) { return QStringLiteral("发送失败:") + why; }

bool isHex(const QString& s)
{
    // An empty text passes this check, so callers check the length first.
    for (QChar c : s)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    return true;
}

// A text of hex pairs as bytes, its last pair first ("3355" -> 55 33).
QByteArray pairsLastFirst(const QString& text)
{
    QByteArray b;
    // Starts at the last pair and steps back by two; for example "000012345678" gives 78 56 34 12
    // 00 00.
    for (int i = text.size() - 2; i >= 0; i -= 2)
        b.append(char(text.mid(i, 2).toUInt(nullptr, 16)));
    return b;
}

// Fills bytes 0 to 8 of every frame. The length byte the caller appends next therefore lands at
// index 9, where AddFrameOffset and ParseBlock read it.
QByteArray head(const QByteArray& address, quint8 control)
{
    QByteArray f;
    f.append(char(kStart));
    f.append(address);
    f.append(char(kStart));
    f.append(char(control));
    return f;
}

void finish(QByteArray& f)
{
    // The offset is applied before the checksum, so the checksum covers the shifted bytes as sent.
    // ParseBlock likewise checks it before removing the offset.
    AddFrameOffset(f);
    f.append(char(FrameChecksum(f, 0, f.size())));
    f.append(char(kEnd));
}

QString hexByte(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// 81h / A1h: the data identifier and its value text; empty when the data are too short.
QString decodeReadReply(const QByteArray& f, int len)
{
    if (len < 2)
        return QString();
    // With the offset removed, bytes 10 and 11 hold the data identifier, low byte first.
    const int di = quint8(f[10]) | (quint8(f[11]) << 8);
    const int valueBytes = len - 2;
    // Groups of four bytes, each written most significant first (BCD reads
    // as its digits); a short last group counts its missing bytes as 00.
    QString digits;
    // Example: identifier 9010 with value bytes 56 34 12 00 gives the digits "00123456". The 9010
    // branch then returns "9010=001234.56".
    for (int used = 0; used < valueBytes; used += 4)
        for (int k = 3; k >= 0; --k)
            digits += used + k < valueBytes ? hexByte(quint8(f[12 + used + k])) : QStringLiteral("00");
    if ((di >= 0xB611 && di <= 0xB61F) || (di >= 0xC119 && di <= 0xC11A))
        digits.remove(0, 1);
    else if (di == 0xC020)
        digits.remove(0, 6);
    if (di == 0x9010) {
        // A 9010 value shorter than four bytes yields an empty text, which ParseBlock reports as a
        // frame error.
        if (valueBytes < 4)
            return QString();
        return QStringLiteral("9010=") + digits.left(6) + QLatin1Char('.') + digits.mid(6, 2);
    }
    return QStringLiteral("C020=") + digits;
}
} // namespace

bool MeterAddress(const QString& meterNo, QByteArray& address, QString& error)
{
    const QString n = meterNo.trimmed();
    if (n.size() != 12 || !isHex(n)) {
        error = QStringLiteral("电表编号“%1”不是12位十六进制数字").arg(meterNo);
        return false;
    }
    address = pairsLastFirst(n);
    return true;
}

quint8 FrameChecksum(const QByteArray& bytes, int from, int count)
{
    quint8 sum = 0;
    // Bounded by the array size, so a count running past the end sums only the bytes present; the
    // sum wraps modulo 256.
    for (int i = from; i < from + count && i < bytes.size(); ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

void AddFrameOffset(QByteArray& frame)
{
    if (frame.size() < 10)
        return;
    // Byte 9 is the length. The loop also stops at the frame's end, so a length larger than the
    // data never reads past it.
    const int len = quint8(frame[9]);
    for (int i = 10; i < 10 + len && i < frame.size(); ++i)
        frame[i] = char(quint8(frame[i]) + kOffset);
}

void RemoveFrameOffset(QByteArray& frame)
{
    if (frame.size() < 10)
        return;
    const int len = quint8(frame[9]);
    for (int i = 10; i < 10 + len && i < frame.size(); ++i)
        frame[i] = char(quint8(frame[i]) - kOffset);
}

bool BuildReadFrame(const QString& meterNo, QByteArray& frame, QString& error)
{
    QByteArray address;
    QString why;
    if (!MeterAddress(meterNo, address, why)) {
        error = sendFailed(why);
        return false;
    }
    // Read frame: control 01, length 2, identifier 9010 sent as 10 90, then checksum and end byte,
    // giving 9+1+2+2 = 14 bytes.
    frame = head(address, 0x01);
    frame.append(char(0x02));
    frame.append(pairsLastFirst(QStringLiteral("9010")));
    finish(frame);
    return true;
}

bool BuildWriteFrame(const QString& meterNo, const QString& command, QByteArray& frame, QString& error)
{
    QByteArray address;
    QString why;
    if (!MeterAddress(meterNo, address, why)) {
        error = sendFailed(why);
        return false;
    }
    if (command.size() != 4 || !isHex(command)) {
        error = sendFailed(QStringLiteral("命令“%1”不是4位十六进制数字").arg(command));
        return false;
    }
    // Write frame: control 04, length 8 (two identifier bytes, four password bytes, two command
    // bytes), giving 9+1+8+2 = 20 bytes.
    frame = head(address, 0x04);
    frame.append(char(0x08));
    frame.append(pairsLastFirst(QStringLiteral("C028")));
    frame.append(pairsLastFirst(QString::fromLatin1(WritePassword)));
    frame.append(pairsLastFirst(command));
    finish(frame);
    return true;
}

QString ErrorReplyText(quint8 control, quint8 errorByte)
{
    QString t;
    switch (control) {
    case 0xC1:
        t = QStringLiteral("读数据 异常应答 无后续帧");
        break;
    case 0xC2:
        t = QStringLiteral("读后续数据帧 异常应答 无后续帧 ");
        break;
    case 0xC4:
        t = QStringLiteral("写数据 异常应答 ");
        break;
    default:
        break;
    }
    if (errorByte == 0)
        t += QStringLiteral(" 错误");
    static const struct {
        int bit;
        const char* text;
    } flags[] = {{0, " 非法数据"}, {1, " 数据标识错"}, {2, " 密码错"}, {4, " 年时区数超"}, {5, " 日时段数超"}, {6, " 费率数超"}};
    // Example: error byte 05h sets bits 0 and 2 and appends " 非法数据 密码错"; bits 3 and 7 add no text.
    for (const auto& f : flags)
        if (errorByte & (1 << f.bit))
            t += QString::fromUtf8(f.text);
    return t;
}

Reply ParseBlock(const QByteArray& block)
{
    Reply r;
    // Discards anything already filled in, so an invalid reply never carries an address or a
    // control code.
    auto frameError = [&r] {
        r = Reply();
        r.statusTexts = {QStringLiteral("数据帧错误")};
        return r;
    };
    // Wake-up bytes (FE ...) before the frame: up to four are passed over.
    int start = -1;
    // Only indexes 0 to 4 are searched, so a fifth wake-up byte makes the block a frame error.
    for (int i = 0; i < 5 && i < block.size(); ++i)
        if (quint8(block[i]) == kStart) {
            start = i;
            break;
        }
    if (start < 0)
        return frameError();
    QByteArray f = block.mid(start, kFrameBuffer);
    if (f.size() < 12)
        return frameError();
    const int len = quint8(f[9]);
    // Checks the layout against the length byte: start bytes at 0 and 7, end byte at len+11,
    // checksum of bytes 0 to len+9 at len+10.
    if (f.size() < len + 12 || quint8(f[0]) != kStart || quint8(f[7]) != kStart || quint8(f[len + 11]) != kEnd
        || FrameChecksum(f, 0, len + 10) != quint8(f[len + 10]))
        return frameError();
    RemoveFrameOffset(f);
    r.valid = true;
    r.address = f.mid(1, 6);
    r.control = quint8(f[8]);
    switch (r.control) {
    case 0x81:
    case 0xA1: {
        const QString value = decodeReadReply(f, len);
        if (value.isEmpty())
            return frameError();
        if (r.control == 0xA1)
            r.statusTexts << QStringLiteral("读数据 正常应答,有后续帧");
        r.valueTexts << value;
        break;
    }
    case 0x82:
        r.statusTexts << QStringLiteral("读后续数据帧 正常应答 无后续帧");
        break;
    case 0xA2:
        r.statusTexts << QStringLiteral("读后续数据帧 正常应答 有后续帧");
        break;
    case 0x8A:
        r.statusTexts << QStringLiteral("写通讯地址 正常应答");
        break;
    case 0x8C:
        r.statusTexts << QStringLiteral("确认更改通讯速率 正常应答");
        break;
    case 0x8F:
        r.statusTexts << QStringLiteral("修改密码 正常应答");
        break;
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xCA:
        // The error byte is the first data byte. A zero-length error answer is read as 0, which
        // adds " 错误".
        r.statusTexts << ErrorReplyText(r.control, len > 0 ? quint8(f[10]) : 0);
        break;
    default:
        break; // 84h (a write done) and the rest: nothing to report
    }
    return r;
}

} // namespace zdb

// --- receiver

TCommRecv::TCommRecv(QObject* parent) : QObject(parent)
{
    TOver = new QTimer(this);
    TOver->setObjectName(QStringLiteral("TOver"));
    // The timer repeats, but every path that handles it stops it first.
    TOver->setInterval(1500);
    connect(TOver, &QTimer::timeout, this, &TCommRecv::TimeoutElapsed);
}

TCommRecv::~TCommRecv() = default;

void TCommRecv::SetOnValue(QObject* owner, MeterCallback callback)
{
    // owned records whether an owner was given. A destroyed owner turns the QPointer null and
    // disables the callback; a null owner never does.
    value_ = Slot{owner != nullptr, owner, std::move(callback)};
}

void TCommRecv::SetOnStatus(QObject* owner, MeterCallback callback)
{
    status_ = Slot{owner != nullptr, owner, std::move(callback)};
}

void TCommRecv::ClearCallbacks(QObject* owner)
{
    if (!owner)
        return;
    if (value_.owned && value_.owner == owner)
        value_ = Slot();
    if (status_.owned && status_.owner == owner)
        status_ = Slot();
}

void TCommRecv::PostStatus(const QString& text)
{
    if (!status_.callable())
        return;
    MeterCallback fn = status_.fn; // the callback may set another one
    // Exceptions from a callback are swallowed, so a failing form cannot keep requestFinished from
    // being emitted.
    try {
        fn(text);
    } catch (...) {
    }
}

void TCommRecv::PostValue(const QString& text)
{
    if (!value_.callable())
        return;
    MeterCallback fn = value_.fn;
    try {
        fn(text);
    } catch (...) {
    }
}

void TCommRecv::SupersedePending()
{
    if (!request_)
        return;
    TOver->stop();
    const Request req = *request_;
    // request_ is cleared before the callbacks and the signal. A handler that sends a new request
    // then finds nothing pending, and its RequestSent stays in force.
    request_.reset();
    const QString text = QStringLiteral("上一指令未完成");
    PostStatus(text);
    emit requestFinished(req.meterNo, req.control, MeterOutcome::Superseded, text);
}

void TCommRecv::RequestSent(const QByteArray& address, quint8 control, const QString& meterNo)
{
    request_ = Request{address, control, meterNo.trimmed()};
    // QTimer::start restarts a running timer.
    TOver->start(); // a full wait for every request, whatever ran before
}

void TCommRecv::ReceiveData(const QByteArray& block)
{
    try {
        const zdb::Reply r = zdb::ParseBlock(block);
        // A garbled block reports its text but leaves the pending request and its timer running.
        if (!r.valid) {
            for (const QString& s : r.statusTexts)
                PostStatus(s);
            return;
        }
        // Only the meter asked, answering what it was asked (81h/A1h/C1h to a
        // read, 84h/C4h to a write), ends the wait.
        const bool matches = request_ && r.address == request_->address && (r.control & 0x80)
                             && (r.control & 0x1F) == request_->control;
        if (!matches)
            return;
        TOver->stop();
        const Request req = *request_;
        request_.reset();
        for (const QString& s : r.statusTexts)
            PostStatus(s);
        for (const QString& v : r.valueTexts)
            PostValue(v);
        // A refusal passes on its first status text (the error text). Otherwise the first value
        // text is passed, which is empty for answers such as 84h that decode no value.
        const MeterOutcome outcome = r.refused() ? MeterOutcome::Refused : MeterOutcome::Answered;
        emit requestFinished(req.meterNo, req.control, outcome,
                             r.refused() ? r.statusTexts.value(0) : r.valueTexts.value(0));
    } catch (...) {
    }
}

void TCommRecv::TimeoutElapsed()
{
    TOver->stop();
    // The status text tells whether a request was awaited; the value "电表异常" is posted either way,
    // but only an awaited request is signalled.
    PostStatus(request_ ? QStringLiteral("从站无应答: 超时") : QStringLiteral("从站无应答"));
    const std::optional<Request> req = request_;
    request_.reset();
    PostValue(QStringLiteral("电表异常"));
    if (req)
        emit requestFinished(req->meterNo, req->control, MeterOutcome::TimedOut, QStringLiteral("电表异常"));
}

// --- the client

namespace {
tv::serial::SerialLine* g_line = nullptr;
TCommRecv* g_receiver = nullptr; // lives until the process ends

bool send(const QString& meterNo, bool write, const QString& command, QString& error)
{
    // g_receiver is set whenever g_line is, since OpenMeterPort creates the receiver first, so the
    // calls below need no check of their own.
    if (!g_line) {
        error = QStringLiteral("通讯组件未创建");
        return false;
    }
    QByteArray frame;
    // The frame is built before superseding, so an invalid meter number or command returns without
    // disturbing the pending request.
    const bool built = write ? zdb::BuildWriteFrame(meterNo, command, frame, error)
                             : zdb::BuildReadFrame(meterNo, frame, error);
    if (!built)
        return false;
    // The request still waiting is told it will get no answer now.
    g_receiver->SupersedePending();
    QString why;
    // If the write fails, the earlier request has already ended as Superseded and none is pending.
    if (!g_line->write(frame, &why)) {
        error = QStringLiteral("发送失败:") + why;
        return false;
    }
    // Frame bytes 1 to 6 are the address; 04 or 01 is the control that answers are matched
    // against.
    g_receiver->RequestSent(frame.mid(1, 6), write ? 0x04 : 0x01, meterNo);
    return true;
}
} // namespace

TCommRecv* MeterReceiver() { return g_receiver; }
tv::serial::SerialLine* MeterLine() { return g_line; }

QString MeterPortMapFile() { return ProgramDir.isEmpty() ? QString() : ProgramDir + QStringLiteral("fields.ini"); }

bool OpenMeterPort(const QString& portName, int baudRate, QString& error)
{
    if (!g_receiver) {
        g_receiver = new TCommRecv;
        // Registered once, together with the receiver's creation.
        SetMeterPortCloser([](QString& e) { return CloseMeterPort(e); });
    }
    if (!g_line) {
        g_line = new tv::serial::SerialLine;
        QObject::connect(g_line, &tv::serial::SerialLine::blockReceived, g_receiver, &TCommRecv::ReceiveData);
    }
    tv::serial::LineSettings s; // 8 data bits, even parity, 1 stop bit, DTR and RTS on, 200 ms gap
    s.baudRate = baudRate;
    QString why;
    // On failure the line is deleted, taking its connection with it; the next call builds and
    // connects a fresh one.
    if (!g_line->open(portName, s, MeterPortMapFile(), &why)) {
        delete g_line;
        g_line = nullptr;
        error = why;
        return false;
    }
    return true;
}

bool CloseMeterPort(QString& error)
{
    if (!g_line) {
        error = QStringLiteral("通讯组件未创建");
        return false;
    }
    tv::serial::SerialLine* line = g_line;
    // g_line is cleared first, so anything reacting to the close sees no open line. The receiver
    // and any pending request stay, and such a request ends by its time-out.
    g_line = nullptr;
    line->close();
    line->disconnect();
    line->deleteLater(); // this may run inside one of its own signals
    return true;
}

// A read frame ignores the empty command.
bool ReadMeterEnergy(const QString& meterNo, QString& error) { return send(meterNo, false, QString(), error); }

bool MeterPowerOff(const QString& meterNo, QString& error)
{
    return send(meterNo, true, QString::fromLatin1(zdb::CommandPowerOff), error);
}

bool MeterPowerOn(const QString& meterNo, QString& error)
{
    return send(meterNo, true, QString::fromLatin1(zdb::CommandPowerOn), error);
}

QString SwitchHouseMeter(const QString& houseCode, bool on, const QString& account)
{
    try {
        tv::data::ClientDataSet* c = DM->cdsPublic1;
        // The house of the tenancy's own account: room codes repeat from one account to the next.
        OpenSql(QStringLiteral("select id,zdb from baseinfo where flag=4 and code=") + SqlText(houseCode)
                    + RowAccountClause(account),
                c);
        c->First();
        const QString meterNo = c->IsEmpty() ? QString() : tv::tenancy::row::text(*c, "zdb").trimmed();
        // Without a meter port set up there are no meters to switch: nothing to tell.
        if (meterNo.isEmpty() || MeterComPort.trimmed().isEmpty())
            return {};
        // The save stands; the operator is told so, and why the meter was not switched.
        const QString failed = on ? QStringLiteral("入住登记已保存，但电表通电失败：")
                                  : QStringLiteral("退房已保存，但电表停电失败：");
        QString error;
        // Reuses a line that is already open; otherwise opens the configured port at 1200 baud.
        if (!MeterLine() && !OpenMeterPort(MeterComPort, 1200, error))
            return failed + (error.isEmpty() ? QStringLiteral("打开智能电表端口失败！") : error);
        // Returns as soon as the frame is written; the meter's answer goes to whatever callbacks
        // the receiver holds.
        if (!(on ? MeterPowerOn(meterNo, error) : MeterPowerOff(meterNo, error)))
            return failed + error;
    } catch (...) {
        // The check-in or check-out stands whatever the meter does.
    }
    return {};
}
