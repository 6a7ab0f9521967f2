#pragma once
// Message boxes of the client. Every box the system shows goes through here, so
// tests can install a handler that answers from a script and records each box.
//
//   Dialogs::info("保存成功！")            box captioned "提示信息", information icon, OK
//   Dialogs::warning(text) / error(text)   same caption, warning / critical icon
//   Dialogs::yesNo("确定删除吗？")         "提示信息", question icon, Yes/No -> true on Yes
//   Dialogs::plain(text)                   plain box captioned with the application title
//   Dialogs::show(text, caption, kind, buttons)  anything else
//
// With no handler installed a QMessageBox is shown.
#include <QFlags>
#include <QList>
#include <QString>
#include <functional>

namespace tv::ui {

enum class MessageKind { Plain, Information, Warning, Error, Question };

enum class Button { None = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Abort = 0x10, Retry = 0x20, Ignore = 0x40 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// One box as asked for, and (after it was shown) the answer given.
struct Message {
    QString text;
    QString caption;
    MessageKind kind = MessageKind::Plain;
    Buttons buttons = Button::Ok;
    Button defaultButton = Button::None;
    Button answer = Button::None;
};

// Replaces the real boxes (tests). show() returns the button pressed.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual Button show(const Message& m) = 0;
    // A line of text asked for; false = cancelled.
    virtual bool input(const QString& caption, const QString& prompt, QString& value) = 0;
};

class Dialogs {
public:
    static QString infoCaption();  // "提示信息"
    static QString appTitle();     // QApplication::applicationName()

    static Button show(const QString& text, const QString& caption, MessageKind kind,
                       Buttons buttons = Button::Ok, Button defaultButton = Button::None);

    static void info(const QString& text);
    static void warning(const QString& text);
    static void error(const QString& text);
    static bool yesNo(const QString& text, const QString& caption = infoCaption());
    static void plain(const QString& text);
    // A text asked for in a small box; value holds the default and receives the answer.
    static bool input(const QString& caption, const QString& prompt, QString& value);

    // The installed handler (nullptr = real boxes). The caller keeps ownership.
    static void setHandler(DialogHandler* h);
    static DialogHandler* handler();

    // Number of boxes open right now (the end request waits for them).
    static int openCount();

    // One cause is told once per operator action: `cause` names what a text
    // tells ("" for a text that stands alone); a later box of a cause already
    // told is not shown again until newAction() (a lost connection, told by
    // the first call that failed, is not told again by each call after it).
    static void setCauseOf(std::function<QString(const QString& text)> cause);
    static void newAction();
};

} // namespace tv::ui
