#pragma once
// The client's application object. An exception that no form caught would
// otherwise cross Qt's event loop and end the process; here it reaches the
// operator in the default error box, captioned with the application title, and
// the program goes on, as the desktop platform did.
#include <QApplication>
#include <functional>

namespace tv::ui {

// Runs one delivery; an escaping exception is shown and false returned.
bool DeliverGuarded(const std::function<bool()>& deliver);

// The standard dialogs (print, file, colour, the date pop-up) in Chinese,
// whatever the system's language: Qt's own Chinese translations (the
// distribution's Qt translation package) are installed into the application,
// and dates and numbers follow the Chinese locale. False when the translations
// are not found (the dialogs then stay as Qt shows them).
bool UseChineseTranslations();

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tv::ui
