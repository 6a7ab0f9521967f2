#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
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

bool UseChineseTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    if (!QCoreApplication::instance())
        return false;
    bool loaded = false;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* domain : {"qtbase", "qtmultimedia", "qtserialport"}) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(chinese, QString::fromLatin1(domain), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(t);
            loaded = loaded || QLatin1String(domain) == QLatin1String("qtbase");
        } else {
            delete t;
        }
    }
    return loaded;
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
