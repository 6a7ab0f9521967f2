#pragma once
// The 升级 road without the window: end the running client, download the new
// one into the Windows folder, and replace the client's program file.
//
// The client is replaced only by a complete download: anything that fails
// leaves the old client as it was and ends with UpdateFailedText.
#include "updater/Download.h"

#include <QString>

namespace tv::updater {

// The client's program file name in the program folder.
inline const QString ClientFileName = QStringLiteral("Tenvoro物业租赁系统");
inline const QString TempFileName = QStringLiteral("tmp_client.exe");
inline const QString DownloadPath = QStringLiteral("/client_yc.rar");
inline const QString UpdateFailedText = QStringLiteral("Tenvoro升级失败，原版本未作改动！");

// Where the update server is: "relayup.ini" beside the program,
//   [update]
//   host=updates.example.com
//   port=80
struct UpdateSettings {
    QString host;
    quint16 port = 80;

    static QString fileName(const QString& programDir);
    static UpdateSettings read(const QString& programDir);
    // "http://host/client_yc.rar", with ":port" when it is not 80.
    QString url() const;
};

// What the road shows; the window implements it, tests record it.
class UpdateView {
public:
    virtual ~UpdateView() = default;
    virtual void memoLine(const QString& text) = 0;
    virtual void gauge(int percent) = 0;
    virtual void messageBox(const QString& text) = 0;  // plain box with the program's title
    virtual void processMessages() = 0;
    virtual bool cancelRequested() = 0;                 // the operator closed the window
};

class UpdateRoad {
public:
    QString programDir;   // with a trailing separator
    QString windowsDir;   // without one
    UpdateSettings settings;
    int timeoutMs = 60000;

    // Program folder of this program, Windows folder and settings of this machine.
    static UpdateRoad forThisProgram();

    QString clientFile() const { return programDir + ClientFileName; }
    QString tempFile() const { return windowsDir + QLatin1Char('/') + TempFileName; }

    // Runs the road; true when the client was replaced.
    bool run(UpdateView& view);
    // Why the last run failed (for the log; the operator sees UpdateFailedText).
    const QString& error() const { return error_; }

    // Puts the verified download in place of client, keeping it executable:
    // copied next to it under a temporary name, synced, then renamed over it
    // in one step. client is untouched when this fails.
    static bool ReplaceFile(const QString& download, qint64 expectedSize, const QString& client, QString* error);

private:
    QString error_;
    bool fail(UpdateView& view, const QString& why, bool box);
};

} // namespace tv::updater
