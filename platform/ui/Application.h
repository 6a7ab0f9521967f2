#pragma once
// The client's application object: the one guard where the program
// dispatches events. An exception that no handler caught (a lost connection
// in a button's handler, in a form's opening, in a slot a signal called)
// would otherwise cross Qt's event loop, which does not support it; here it
// stops at the event that raised it, the operator reads one message in the
// default error box, captioned with the application title, and the program
// goes on, as the desktop platform did. A window whose showing raised it is
// closed: it was not built whole. Enter in a form never presses one of its
// buttons (no push button of a form is a default one, but for the one the
// form made its default itself).
#include <QApplication>
#include <QFont>
#include <functional>

class QEvent;

namespace tv::ui {

// What the operator reads for an error's text; the layer that knows the
// server's reasons sets it (the text as it stands until then).
using ErrorText = std::function<QString(const QString& error)>;
void SetErrorText(ErrorText text);

// Runs one delivery; an escaping exception is shown and false returned. When
// `event` showed `receiver`, a window, that window is closed afterwards.
bool DeliverGuarded(const std::function<bool()>& deliver, QObject* receiver = nullptr, const QEvent* event = nullptr);

// The standard dialogs (print, file, colour, the date pop-up) in Chinese,
// whatever the system's language: Qt's own Chinese translations (the
// distribution's Qt translation package) are installed into the application,
// and dates and numbers follow the Chinese locale. False when the translations
// are not found (the dialogs then stay as Qt shows them).
bool UseChineseTranslations();

// The program's one font, the main window's: 宋体 12 pixels high. The
// application object sets it, so every window speaks in it whatever the
// desktop's own default font is; a window sets no font of its own.
QFont ProgramFont();

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tv::ui
