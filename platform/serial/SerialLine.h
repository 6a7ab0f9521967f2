#pragma once
// One serial line as the meter client uses it: opened by its configured name,
// written a frame at a time, and read in blocks. A block is what arrived
// before the line went quiet for the idle gap (at 1200 baud a meter's answer
// comes as one block; the next answer after a pause is the next block).
//
// Everything runs on the thread that owns the object (the UI thread): the
// port's notifications arrive there, so blockReceived() is emitted there too.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

namespace tv::serial {

struct LineSettings {
    qint32 baudRate = 1200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::EvenParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    bool dataTerminalReady = true;
    bool requestToSend = true;
    int idleGapMs = 200;       // quiet time that ends a block
    int maxBlockBytes = 4096;  // a block is handed on once it is this long
};

class SerialLine : public QObject {
    Q_OBJECT
public:
    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    // Opens the device the port name stands for (see PortNames.h; mapFile holds
    // the port map). False with a message naming the port and the device when
    // the device is missing, not permitted, busy or refuses the settings.
    bool open(const QString& portName, const LineSettings& settings, const QString& mapFile, QString* error);
    void close();
    bool isOpen() const;

    QString portName() const { return portName_; } // as configured ("COM1")
    QString device() const { return device_; }     // as opened ("/dev/ttyUSB0")

    // Queues the bytes for sending in one piece; false with the reason when the
    // line is closed or refuses them.
    bool write(const QByteArray& bytes, QString* error);

signals:
    void blockReceived(const QByteArray& block);
    // The device went away (unplugged, hung up); the line is closed.
    void lost(const QString& reason);

private:
    void onReadyRead();
    void flushBlock();
    void onError(QSerialPort::SerialPortError e);
    QString describe(QSerialPort::SerialPortError e) const;

    QSerialPort* port_ = nullptr;
    QTimer* gap_ = nullptr;
    QByteArray block_;
    LineSettings settings_;
    QString portName_;
    QString device_;
};

} // namespace tv::serial
