#pragma once
// Handing files to other programs: open a file or folder with the desktop's
// default program (xdg-open through QDesktopServices), start a program detached.
// Tests replace both with recorders (setOpener/setStarter) so nothing is launched.
#include <QString>
#include <QStringList>
#include <functional>

namespace tv::system {

class Desktop {
public:
    using Opener = std::function<bool(const QString& path)>;
    using Starter = std::function<bool(const QString& program, const QStringList& args, QString* error)>;

    // true when a program took the file or folder.
    static bool open(const QString& path);
    // Starts program detached in its own folder; false (and the reason in error) when it could not start.
    static bool start(const QString& program, const QStringList& args = {}, QString* error = nullptr);

    static void setOpener(Opener o);    // empty = the real desktop
    static void setStarter(Starter s);  // empty = QProcess::startDetached
};

} // namespace tv::system
