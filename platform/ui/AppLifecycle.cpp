#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QCoreApplication>
#include <QTimer>

namespace tv::ui {

namespace {
bool g_requested = false;
bool g_inMain = false;
bool g_ticking = false;

// Closes open forms one by one, and quits the main loop only once nothing modal
// is open any more, so a box shown after the request is not cut short.
void endTick()
{
    if (!g_requested) {
        g_ticking = false;
        return;
    }
    if (Dialogs::openCount() == 0) {
        const auto forms = FormRunner::openForms();
        if (!forms.isEmpty()) {
            forms.last()->reject();
        } else {
            g_ticking = false;
            if (g_inMain)
                QCoreApplication::quit();
            return;
        }
    }
    QTimer::singleShot(20, qApp, endTick);
}
} // namespace

void AppLifecycle::requestEnd()
{
    g_requested = true;
    if (!g_ticking && QCoreApplication::instance()) {
        g_ticking = true;
        QTimer::singleShot(0, qApp, endTick);
    }
}

bool AppLifecycle::endRequested() { return g_requested; }

int AppLifecycle::exec()
{
    if (g_requested || !QCoreApplication::instance())
        return 0;
    g_inMain = true;
    const int rc = QCoreApplication::exec();
    g_inMain = false;
    return rc;
}

void AppLifecycle::reset()
{
    g_requested = false;
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

} // namespace tv::ui
