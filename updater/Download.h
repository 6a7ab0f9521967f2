#pragma once
// The updater's HTTP/1.1 download of the new client: HEAD for the length, then
// a ranged GET appended to the local file, on a plain socket.
#include <QByteArray>
#include <QString>
#include <functional>

class QTcpSocket;

namespace tv::updater {

// "http://host[:port]/path" -> "host[:port]" (leading "http://" in any letter case removed).
QString GetUrlHost(const QString& url);
// "http://host/path" -> "path"; without a "/" after the host, the whole rest.
QString GetUrlPath(const QString& url);

// Called while the download waits or after each block: keeps the window alive.
struct DownloadHooks {
    std::function<void()> processMessages;
    std::function<bool()> cancelled;        // true: give up at the next turn
    std::function<void(int percent)> progress;
};

// Reads the socket one byte at a time until the bytes read end with delim,
// waiting at most waitMs for each byte. Returns them (delim included), or an
// empty text when the wait expired, the peer closed or the socket went down.
QByteArray ReadSocketUntil(QTcpSocket& socket, int waitMs, const QByteArray& delim,
                           const DownloadHooks& hooks = {});

class Downloader {
public:
    // Download state, reset by every DownloadFile.
    QString localFile;
    QString host;              // host text of the URL, as sent in "Host:"
    QString path;              // path of the URL without its leading "/"
    bool rangeFlag = false;    // the GET reply carried "Content-Range:"
    qint64 totalLength = 0;    // from the HEAD reply
    qint64 remainingLength = 0;// from the GET reply
    qint64 received = 0;       // body bytes written by this call
    qint64 resumeOffset = 0;   // size of the local file at the start
    int headStatus = 0, getStatus = 0;

    int timeoutMs = 60000;     // per byte awaited, and for the connection
    quint16 defaultPort = 80;  // when the URL's host names none
    DownloadHooks hooks;

    // Appends the rest of the file at url to localFile. True only when the
    // file is complete: both replies succeeded, the lengths agree and the
    // local file holds exactly the HEAD length. Otherwise error() says why;
    // whatever was written stays in the file.
    bool DownloadFile(const QString& url, const QString& localFileName);
    const QString& error() const { return error_; }
    bool wasCancelled() const { return cancelled_; }

private:
    QString error_;
    bool cancelled_ = false;
    bool connectTo(QTcpSocket& s, const QString& hostName, quint16 port);
    bool fail(const QString& why);
};

} // namespace tv::updater
