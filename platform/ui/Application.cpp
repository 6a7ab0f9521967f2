#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"

#include <exception>

namespace tv::ui {

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        Dialogs::show(QString::fromUtf8(e.what()), Dialogs::appTitle(), MessageKind::Error);
    } catch (...) {
        Dialogs::show(QStringLiteral("Unknown error"), Dialogs::appTitle(), MessageKind::Error);
    }
    return false;
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace tv::ui
