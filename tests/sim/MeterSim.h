#pragma once
// A DL/T 645-1997 electricity meter bus for tests, on a pseudo-terminal pair.
//
// The client under test opens device() as its serial port; the simulator sits
// on the other end, reads the request frames and answers for the meters it
// knows: the total energy (data item 9010) and remote power on and off (C028
// with the password 52417396 and the commands 9966 / 3355). A meter it does
// not know stays silent, as a real bus does. Per meter it can also stay
// silent, answer late, byte by byte, with wake-up bytes, with an error
// answer, with a bad checksum, under another meter's address or with another
// control code.
//
// It runs on the test's thread: answers go out while the test waits in an
// event loop (QSignalSpy::wait, QTest::qWait, waitForRequests()).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tvsim {

class MeterSim : public QObject {
    Q_OBJECT
public:
    struct Behaviour {
        bool silent = false;      // answers nothing at all
        int delayMs = 0;          // pause before the answer starts
        int byteGapMs = 0;        // pause between the bytes of an answer
        QByteArray leading;       // bytes sent before the frame (e.g. FE FE)
        int errorCode = -1;       // >= 0: every request gets the error answer (C1 / C4) with this byte
        bool badChecksum = false; // the checksum byte is off by one
        QString answerAs;         // the answer carries this meter number instead
        int control = -1;         // >= 0: this control byte instead of 81h / 84h on a normal answer
    };

    MeterSim();
    ~MeterSim() override;
    MeterSim(const MeterSim&) = delete;
    MeterSim& operator=(const MeterSim&) = delete;

    bool isOpen() const { return master_ >= 0; }
    QString errorString() const { return error_; }
    QString device() const { return device_; } // the terminal the client opens

    // Meter numbers are the twelve hexadecimal digits of the address.
    void addMeter(const QString& meterNo, qint64 energyHundredths = 0, bool powerOn = true);
    void setEnergy(const QString& meterNo, qint64 energyHundredths);
    void setBehaviour(const QString& meterNo, const Behaviour& b);
    bool powerOn(const QString& meterNo) const;

    // Every well-formed request received, byte for byte, in order; and every answer sent.
    QList<QByteArray> requests() const { return requests_; }
    QList<QByteArray> replies() const { return replies_; }
    void clearLog();
    // Processes events until n requests in all arrived; false on time-out.
    bool waitForRequests(int n, int timeoutMs = 3000);
    // Processes events until every answer scheduled so far is written out.
    bool waitForQuiet(int timeoutMs = 3000);

    // Raw bytes to the client now (no framing).
    void send(const QByteArray& bytes);

    // Frame helpers (our own, independent of the client's code).
    static QByteArray frame(const QString& meterNo, quint8 control, const QByteArray& data, bool badChecksum = false);
    static QString meterNoOf(const QByteArray& frame); // address bytes 1..6 as twelve digits

signals:
    void requestReceived(const QByteArray& frame);
    void replySent(const QByteArray& bytes);

private:
    struct Meter {
        qint64 energy = 0;
        bool on = true;
        Behaviour b;
    };
    void onReadable();
    void handle(const QByteArray& request);
    void answer(const QString& meterNo, const Behaviour& b, quint8 control, const QByteArray& data);
    void writeNow(const QByteArray& bytes);

    int master_ = -1;
    int slave_ = -1;
    QString device_;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray in_;
    QHash<QString, Meter> meters_;
    QList<QByteArray> requests_;
    QList<QByteArray> replies_;
    int scheduled_ = 0; // answers and bytes still to go out
};

} // namespace tvsim
