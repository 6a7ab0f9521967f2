/*
 * Fetches one file over plain HTTP/1.1 on a QTcpSocket and appends it to a local file, resuming
 * from the local file's size. DownloadFile connects twice: a HEAD request gives the total length,
 * then a GET with a Range header starting at the local size, whose reply head must echo that start
 * and the matching remaining length before any body byte is written. Every wait is cut into short
 * slices so the DownloadHooks can keep the window responsive, watch for a cancel and report
 * percent done. Errors funnel through fail, which keeps the first message, and finish, which
 * closes the file and socket.
 */
#include "updater/Download.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

namespace tv::updater {

namespace {

const char* const kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)";
// Largest body read per loop turn, and so the step between progress reports.
const int kBlock = 4096;
// Waits are cut into slices so the window keeps processing its messages.
const int kSliceMs = 50;

QString stripScheme(const QString& url)
{
    QString u = url.trimmed();
    if (u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        u = u.mid(7);
    return u;
}

bool startsWithNoCase(const QByteArray& line, const char* prefix)
{
    const QByteArray p(prefix);
    // Compares only the first p.size() bytes without regard to case, so "content-length: 5"
    // matches "Content-Length: "; a line shorter than the prefix never matches.
    return line.size() >= p.size() && line.left(p.size()).compare(p, Qt::CaseInsensitive) == 0;
}

void pump(const DownloadHooks& h)
{
    if (h.processMessages)
        h.processMessages();
}

bool isCancelled(const DownloadHooks& h)
{
    // An unset cancelled hook means the download is never cancelled.
    return h.cancelled && h.cancelled();
}

// True once bytes are waiting; false when the wait expired, the peer closed,
// or the operator cancelled.
bool waitReadable(QTcpSocket& s, int waitMs, const DownloadHooks& hooks)
{
    QDeadlineTimer deadline(waitMs);
    while (s.bytesAvailable() == 0) {
        // Checked before each slice so a closed peer, an expired deadline or a cancel ends the
        // wait at once.
        if (s.state() != QAbstractSocket::ConnectedState || deadline.hasExpired() || isCancelled(hooks))
            return false;
        // Waits at most kSliceMs and at least 1 ms: with 30 ms left it waits 30, with 500 ms left
        // it waits 50.
        s.waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, deadline.remainingTime()))));
        // Messages are processed only when a slice brought nothing, so a steady stream is read
        // without detours.
        if (s.bytesAvailable() == 0)
            pump(hooks);
    }
    return true;
}

// "HTTP/1.1 206 Partial Content" -> 206; 0 when it is no status line.
int statusOf(const QByteArray& line)
{
    if (!startsWithNoCase(line, "HTTP/"))
        return 0;
    // "HTTP/1.1 206 Partial Content" trimmed and split on spaces gives parts[1] "206"; a missing
    // or non-numeric second part gives 0.
    const QList<QByteArray> parts = line.trimmed().split(' ');
    bool ok = false;
    const int code = parts.value(1).toInt(&ok);
    return ok ? code : 0;
}

// Text from the 17th character of a "Content-Length: " line, as a length.
bool lengthOf(const QByteArray& line, qint64& value)
{
    bool ok = false;
    // 16 is the length of "Content-Length: ", the prefix callers check first; "Content-Length:
    // 9500\r\n" yields 9500. A negative or unparsable value returns false.
    value = line.mid(16).trimmed().toLongLong(&ok);
    return ok && value >= 0;
}

// "Content-Range: bytes 500-9999/10000" -> 500; -1 when not of that form.
qint64 rangeStartOf(const QByteArray& line)
{
    // 14 skips "Content-Range:"; then "bytes" is required, and the number before the first '-' is
    // the start.
    QByteArray v = line.mid(14).trimmed();
    if (!startsWithNoCase(v, "bytes"))
        return -1;
    v = v.mid(5).trimmed();
    const int dash = v.indexOf('-');
    bool ok = false;
    // dash > 0 demands at least one character before the dash, so a form like "-500" gives -1.
    const qint64 start = dash > 0 ? v.left(dash).toLongLong(&ok) : -1;
    return ok ? start : -1;
}

} // namespace

QString GetUrlHost(const QString& url)
{
    const QString u = stripScheme(url);
    const int slash = u.indexOf(QLatin1Char('/'));
    return slash < 0 ? u : u.left(slash);
}

QString GetUrlPath(const QString& url)
{
    const QString u = stripScheme(url);
    const int slash = u.indexOf(QLatin1Char('/'));
    return slash < 0 ? u : u.mid(slash + 1);
}

QByteArray ReadSocketUntil(QTcpSocket& socket, int waitMs, const QByteArray& delim, const DownloadHooks& hooks)
{
    QByteArray out;
    // Reads one byte at a time so it never consumes past the delimiter: body bytes after the blank
    // header line stay in the socket for the body loop.
    while (!out.endsWith(delim)) {
        if (!waitReadable(socket, waitMs, hooks))
            return {};
        char c;
        if (socket.read(&c, 1) != 1)
            return {};
        out.append(c);
    }
    return out;
}

bool Downloader::fail(const QString& why)
{
    // Keeps the first reason so a later generic message does not hide the cause; returning false
    // lets it end expressions like lengthOf(...) || fail(...).
    if (error_.isEmpty())
        error_ = why;
    return false;
}

bool Downloader::connectTo(QTcpSocket& s, const QString& hostName, quint16 port)
{
    // Dropping any earlier connection is how the HEAD connection gives way to a fresh one for the
    // GET.
    s.abort();
    s.connectToHost(hostName, port);
    QDeadlineTimer deadline(timeoutMs);
    while (s.state() != QAbstractSocket::ConnectedState) {
        if (s.state() == QAbstractSocket::UnconnectedState)
            return fail(QStringLiteral("cannot connect to %1:%2: %3").arg(hostName).arg(port).arg(s.errorString()));
        if (deadline.hasExpired() || isCancelled(hooks)) {
            s.abort();
            return fail(QStringLiteral("no connection to %1:%2").arg(hostName).arg(port));
        }
        s.waitForConnected(kSliceMs);
        pump(hooks);
    }
    return true;
}

bool Downloader::DownloadFile(const QString& url, const QString& localFileName)
{
    localFile = localFileName;
    rangeFlag = false;
    totalLength = remainingLength = received = resumeOffset = 0;
    headStatus = getStatus = 0;
    error_.clear();
    cancelled_ = false;

    QFile file(localFileName);
    // Append mode keeps existing bytes; their count becomes the resume offset sent in the Range
    // header.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("cannot open %1: %2").arg(localFileName, file.errorString()));
    resumeOffset = file.size();

    host = GetUrlHost(url);
    path = GetUrlPath(url);
    // The host text goes into "Host:" as it stands; a ":port" in it picks the port.
    QString hostName = host;
    quint16 port = defaultPort;
    // "a.org:8080" has one colon and splits into "a.org" and 8080; "[::1]:8080" splits because ']'
    // precedes the last colon, and the brackets are stripped below; a bare "fe80::1" has several
    // colons and no ']', so it keeps the default port.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    // A bare IPv6 address has colons of its own; its port needs the brackets.
    if (colon > 0 && (host.count(QLatin1Char(':')) == 1 || host.at(colon - 1) == QLatin1Char(']'))) {
        bool ok = false;
        const uint p = host.mid(colon + 1).toUInt(&ok);
        // A port outside 1..65535 or not a number leaves the whole text as host name with the
        // default port.
        if (ok && p > 0 && p < 65536) {
            hostName = host.left(colon);
            port = quint16(p);
        }
    }
    if (hostName.startsWith(QLatin1Char('[')) && hostName.endsWith(QLatin1Char(']')))
        hostName = hostName.mid(1, hostName.size() - 2); // "[::1]"
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray pathBytes = path.toUtf8();

    QTcpSocket socket;
    auto sendRequest = [&](const QByteArray& request) {
        socket.write(request);
        QDeadlineTimer deadline(timeoutMs);
        while (socket.bytesToWrite() > 0) {
            if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired() || isCancelled(hooks))
                return fail(QStringLiteral("cannot send the request"));
            socket.waitForBytesWritten(kSliceMs);
            pump(hooks);
        }
        return true;
    };
    // Reads the reply head; onLine sees each header line (CRLF included).
    auto readHead = [&](int& status, const std::function<bool(const QByteArray&)>& onLine) {
        bool first = true;
        while (true) {
            const QByteArray line = ReadSocketUntil(socket, timeoutMs, "\r\n", hooks);
            if (line.isEmpty())
                return first ? fail(QStringLiteral("no reply from %1").arg(host)) : true;
            if (line == "\r\n")
                return true;
            if (first) {
                status = statusOf(line);
                first = false;
            }
            if (!onLine(line))
                return false;
        }
    };
    // Runs on every exit after the file is open; a reported cancel turns even a successful result
    // into failure.
    auto finish = [&](bool ok) {
        file.close();
        socket.abort();
        cancelled_ = isCancelled(hooks);
        if (cancelled_)
            return fail(QStringLiteral("cancelled"));
        return ok;
    };

    // HEAD: the total length.
    if (!connectTo(socket, hostName, port))
        return finish(false);
    if (!sendRequest("HEAD /" + pathBytes + " HTTP/1.1\r\n"
                     "Pragma: no-cache\r\n"
                     "Cache-Control: no-cache\r\n"
                     "User-Agent: " + QByteArray(kUserAgent) + "\r\n"
                     "Host: " + hostBytes + "\r\n"
                     "\r\n"))
        return finish(false);
    bool haveTotal = false;
    // Only a line starting with "Content-Length: ", space included, counts; an unparsable value
    // fails the head read.
    if (!readHead(headStatus, [&](const QByteArray& line) {
            if (!startsWithNoCase(line, "Content-Length: "))
                return true;
            haveTotal = true;
            return lengthOf(line, totalLength) || fail(QStringLiteral("bad length: %1").arg(QString::fromLatin1(line.trimmed())));
        }))
        return finish(false);
    if (headStatus < 200 || headStatus > 299)
        return finish(fail(QStringLiteral("HEAD answered with status %1").arg(headStatus)));
    if (!haveTotal || totalLength <= 0)
        return finish(fail(QStringLiteral("HEAD reply without a length")));
    if (resumeOffset > totalLength)
        return finish(fail(QStringLiteral("the local file is longer than the download")));

    // GET from the size already on disk.
    if (!connectTo(socket, hostName, port))
        return finish(false);
    // The Range starts at the size already on disk, e.g. "bytes=500-" after 500 bytes, asking for
    // everything from there on.
    if (!sendRequest("GET /" + pathBytes + " HTTP/1.1\r\n"
                     "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                     "User-Agent: " + QByteArray(kUserAgent) + "\r\n"
                     "RANGE: bytes=" + QByteArray::number(resumeOffset) + "-\r\n"
                     "Host: " + hostBytes + "\r\n"
                     "\r\n"))
        return finish(false);
    bool haveRemaining = false;
    qint64 rangeStart = -1;
    if (!readHead(getStatus, [&](const QByteArray& line) {
            if (startsWithNoCase(line, "Content-Range:")) {
                rangeFlag = true;
                // rangeFlag is set even when the start cannot be parsed; rangeStart then stays -1
                // and the start check below fails.
                rangeStart = rangeStartOf(line);
            } else if (startsWithNoCase(line, "Content-Length: ")) {
                haveRemaining = true;
                return lengthOf(line, remainingLength)
                       || fail(QStringLiteral("bad length: %1").arg(QString::fromLatin1(line.trimmed())));
            }
            return true;
        }))
        return finish(false);
    // Nothing is written unless the reply is the rest of this very file.
    if (getStatus < 200 || getStatus > 299)
        return finish(fail(QStringLiteral("GET answered with status %1").arg(getStatus)));
    if (!rangeFlag)
        return finish(fail(QStringLiteral("the server ignored the range")));
    if (rangeStart != resumeOffset)
        return finish(fail(QStringLiteral("the reply does not start at byte %1").arg(resumeOffset)));
    // With 500 bytes on disk and a HEAD length of 10000, the reply must start at 500 and announce
    // 9500 bytes.
    if (!haveRemaining || remainingLength != totalLength - resumeOffset)
        return finish(fail(QStringLiteral("GET length %1 does not match %2 of %3 bytes")
                               .arg(remainingLength)
                               .arg(totalLength - resumeOffset)
                               .arg(totalLength)));

    // Body: up to 4096 bytes at a time until the file has the full length.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        // Stops once the file reaches the HEAD length, so surplus bytes from the server are never
        // appended.
        if (resumeOffset + received >= totalLength)
            break;
        // With 10000 total, 500 resumed and 8192 received, want is min(4096, 1308) = 1308.
        const qint64 want = qMin<qint64>(kBlock, totalLength - resumeOffset - received);
        QByteArray block;
        if (waitReadable(socket, timeoutMs, hooks))
            block = socket.read(want);
        // An empty block means the wait failed through timeout, close or cancel; the size check
        // after the loop reports the shortfall.
        if (received >= remainingLength || block.isEmpty())
            break;
        if (file.write(block) != block.size())
            return finish(fail(QStringLiteral("cannot write %1: %2").arg(localFileName, file.errorString())));
        received += block.size();
        if (hooks.progress)
            hooks.progress(int((resumeOffset + received) * 100 / totalLength));
        pump(hooks);
    }
    if (!file.flush())
        return finish(fail(QStringLiteral("cannot write %1: %2").arg(localFileName, file.errorString())));
    // Taken before finish closes the file.
    const qint64 size = file.size();
    if (!finish(true))
        return false;
    // A body cut short leaves its partial bytes in the file and fails here.
    if (size != totalLength)
        return fail(QStringLiteral("incomplete download: %1 of %2 bytes").arg(size).arg(totalLength));
    return true;
}

} // namespace tv::updater
