#pragma once
// The smart electricity meters' client (DL/T 645-1997 over the serial line).
//
// One port and one receiver for the whole process. A request returns at once
// after its frame was written; the meter's answer arrives later as a block on
// the UI thread, is checked and decoded there and reported through the
// receiver's two callbacks (a status text and a value text). A meter that
// does not answer within 1500 ms is reported as "从站无应答: 超时" (status)
// and "电表异常" (value).
//
// An answer is taken only from the meter that was asked and only as the
// answer to what it was asked (its address and its control code); anything
// else on the line, such as a late answer of an earlier meter, is passed over
// and the request keeps waiting for its own answer or its time-out. A garbled
// block is reported as "数据帧错误" and likewise leaves the request waiting.
//
// Callbacks belong to a form (their owner): they are forgotten when the owner
// is destroyed, and a form clears its own when it closes (ClearCallbacks).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

namespace tv::serial {
class SerialLine;
}

// --- frames (pure functions; the tests call them directly)
namespace zdb {

// The password field of a write (permission level and password) and the two commands.
inline constexpr const char* WritePassword = "52417396";
inline constexpr const char* CommandPowerOff = "3355";
inline constexpr const char* CommandPowerOn = "9966";

// The six address bytes of a meter number, lowest pair first. The number must
// be exactly twelve hexadecimal digits (blanks around it are ignored); else
// false with the reason.
bool MeterAddress(const QString& meterNo, QByteArray& address, QString& error);

quint8 FrameChecksum(const QByteArray& bytes, int from, int count);
// Adds (removes) 33h to (from) the data bytes of a frame, the length byte telling how many.
void AddFrameOffset(QByteArray& frame);
void RemoveFrameOffset(QByteArray& frame);

// The read of the total energy (9010), 14 bytes; false with "发送失败:..." on a bad number.
bool BuildReadFrame(const QString& meterNo, QByteArray& frame, QString& error);
// The write of C028 with the password and a command ("3355" off, "9966" on), 20 bytes.
bool BuildWriteFrame(const QString& meterNo, const QString& command, QByteArray& frame, QString& error);

// One received block, decoded on its own.
struct Reply {
    bool valid = false;          // a well-formed frame was found
    QByteArray address;          // its six address bytes
    quint8 control = 0;
    QList<QString> statusTexts;  // for the status callback, in order
    QList<QString> valueTexts;   // for the value callback, in order
    bool refused() const { return (control & 0x40) != 0; } // an error answer
};
Reply ParseBlock(const QByteArray& block);

// The texts of an error answer (C1h, C2h, C3h, C4h, CAh) for its error byte.
QString ErrorReplyText(quint8 control, quint8 errorByte);

} // namespace zdb

// --- the receiver
using MeterCallback = std::function<void(const QString&)>;

// How a request ended (besides the callbacks).
enum class MeterOutcome {
    Answered, // a normal answer of the meter asked
    Refused,  // an error answer of the meter asked; the text says why
    TimedOut, // no answer within 1500 ms
    Superseded // another request was sent before the answer came ("上一指令未完成")
};

class TCommRecv : public QObject {
    Q_OBJECT
public:
    explicit TCommRecv(QObject* parent = nullptr);
    ~TCommRecv() override;

    // The callback stays until it is set again, its owner is destroyed, or the
    // owner clears it. A null owner: kept until set again.
    void SetOnValue(QObject* owner, MeterCallback callback);
    void SetOnStatus(QObject* owner, MeterCallback callback);
    void ClearCallbacks(QObject* owner);

    QTimer* timer() const { return TOver; }
    // A request awaits its answer: from its sending until its answer, its
    // time-out or the next request.
    bool pending() const { return request_.has_value(); }

    // A request is about to be written: one still awaiting its answer ends
    // now as Superseded ("上一指令未完成", also to the status callback).
    void SupersedePending();
    // A request was written: its answer is awaited from now for 1500 ms.
    void RequestSent(const QByteArray& address, quint8 control, const QString& meterNo);
    // The line's received-block event.
    void ReceiveData(const QByteArray& block);
    void TimeoutElapsed();

signals:
    // Every request that was written ends once, after the callbacks were called.
    void requestFinished(const QString& meterNo, quint8 requestControl, MeterOutcome outcome, const QString& text);

private:
    struct Slot {
        bool owned = false;
        QPointer<QObject> owner;
        MeterCallback fn;
        bool callable() const { return fn && (!owned || owner); }
    };
    struct Request {
        QByteArray address;
        quint8 control = 0;
        QString meterNo;
    };
    void PostStatus(const QString& text);
    void PostValue(const QString& text);

    Slot status_;
    Slot value_;
    QTimer* TOver = nullptr;
    std::optional<Request> request_;
};

// --- the client's operations
bool OpenMeterPort(const QString& portName, int baudRate, QString& error);
bool CloseMeterPort(QString& error);
bool ReadMeterEnergy(const QString& meterNo, QString& error);
bool MeterPowerOff(const QString& meterNo, QString& error);
bool MeterPowerOn(const QString& meterNo, QString& error);

// The receiver (nullptr until the first OpenMeterPort) and the open line (nullptr when closed).
TCommRecv* MeterReceiver();
tv::serial::SerialLine* MeterLine();

// Switches the smart meter of the house with that room code on or off, after a
// check-in or a check-out saved: empty when sent, when the house has no meter
// number or no meter port is set; else the text to show, saying that the save
// stands and why the meter was not switched. The meter's answer is not awaited.
QString SwitchHouseMeter(const QString& houseCode, bool on, const QString& account = QString());

// Where "COMn" names are mapped to devices: the program folder's fields.ini, section [ComPorts].
QString MeterPortMapFile();
