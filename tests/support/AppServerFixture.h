#pragma once
// A real tenvoro-appserver for a test: the built program from TENVORO_APP_DIR,
// a fresh data dir, a test account, an ephemeral loopback port.
//
//   tvtest::AppServerFixture server;          // started, account 13800000000 / test123
//   connect to server.host(), server.port() with "zjc1" (data) or "zjc" (account)
//   server.sql("insert into baseinfo(id,flag,code,ztname) values(1,4,'A#101','13800000000')");
//   server.stop(); server.start();            // same port, same data
//
// Every failure throws std::runtime_error with the server's message.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace tvtest {

class AppServerFixture {
public:
    struct Options {
        QString phone = QStringLiteral("13800000000");
        QString password = QStringLiteral("test123");
        QString modules;          // "" = both; "data" or "account"
        bool bareAccount = false; // only the login: no cs row, no operator row
        bool startNow = true;
        QStringList serverArgs;   // more options of the server (timeouts, limits)
        int descriptorLimit = 0;  // > 0: the server runs with this many file descriptors at most
    };

    AppServerFixture();
    explicit AppServerFixture(const Options& options);
    ~AppServerFixture();   // kills the server, removes the data dir
    AppServerFixture(const AppServerFixture&) = delete;
    AppServerFixture& operator=(const AppServerFixture&) = delete;

    // Starts the server (on the port it had before, after a stop).
    void start();
    // Ends it with SIGTERM and waits; kill() with SIGKILL (a crash).
    void stop();
    void kill();
    void restart() { stop(); start(); }
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return port_; }
    QString dataDir() const { return dir_.path(); }
    QString phone() const { return options_.phone; }
    QString password() const { return options_.password; }
    static QString program();   // path of tenvoro-appserver

    // Admin commands; they work with the server running or stopped.
    // sql(): SQL text as the client sends it (sqlite = true: SQLite text);
    // returns the output: a header line, then one tab-separated line per row.
    QString sql(const QString& text, bool sqlite = false) const;
    // The rows of sql() without the header, split into cells.
    QList<QStringList> rows(const QString& text, bool sqlite = false) const;
    // The first cell of the first row ("" when there is none).
    QString value(const QString& text, bool sqlite = false) const;
    void createAccount(const QString& phone, const QString& password, bool bare = false) const;
    void setNotice(const QString& phone, const QString& text) const;
    void setVersion(const QString& version) const;

    // Runs the program with these arguments; returns stdout, throws on failure.
    QString admin(const QStringList& args, const QByteArray& input = {}) const;

private:
    Options options_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

} // namespace tvtest
