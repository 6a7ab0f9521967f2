// relayup: the online updater. Lies in the client's program folder and is
// started by the client, without arguments, when a new version is out.
#include "platform/ui/AppLifecycle.h"
#include "updater/Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("relayup"));
    TForm1 Form1;
    Form1.show();
    return tv::ui::AppLifecycle::exec();
}
