/*
 * Stands in for the program's dialog handler while a test runs: construction installs it and
 * remembers the handler it replaces, and destruction puts that one back. show() takes each box's
 * answer from the queued answers, or else from the box's own buttons. It records the box with that
 * answer, calls onShow, and with onScreen set has the real box shown and clicked. input() takes
 * queued texts in the same way.
 */
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace tvtest {

using tv::ui::Button;

ScriptedDialogs::ScriptedDialogs() : previous_(tv::ui::Dialogs::handler()) { tv::ui::Dialogs::setHandler(this); }

ScriptedDialogs::~ScriptedDialogs() { tv::ui::Dialogs::setHandler(previous_); }

ScriptedDialogs& ScriptedDialogs::answer(Button b)
{
    answers_.enqueue(b);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::inputText(const QString& text)
{
    inputs_.enqueue(text);
    return *this;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const auto& m : shown_)
        out << m.text;
    return out;
}

bool ScriptedDialogs::contains(const QString& text) const { return texts().contains(text); }

Button ScriptedDialogs::show(const tv::ui::Message& m)
{
    tv::ui::Message rec = m;
    // A box whose buttons are exactly Ok offers no choice, so it takes a queued answer only when
    // that answer is Ok; with [Yes] queued, an Ok-only box gets its default and Yes waits for the
    // next box that asks.
    const bool choice = m.buttons != tv::ui::Buttons(Button::Ok);
    if (choice && !answers_.isEmpty()) {
        rec.answer = answers_.dequeue();
    } else if (!choice && !answers_.isEmpty() && answers_.head() == Button::Ok) {
        rec.answer = answers_.dequeue();
    } else {
        // Only boxes offering a choice count as unscripted; an Ok-only box answered by its own
        // buttons is not counted.
        if (choice)
            ++unscripted_;
        // With declining on, No wins where offered, else Cancel; otherwise the default button,
        // then Ok, then Yes, then Cancel.
        if (choice && decline_)
            rec.answer = m.buttons.testFlag(Button::No) ? Button::No : Button::Cancel;
        else if (m.defaultButton != Button::None)
            rec.answer = m.defaultButton;
        else if (m.buttons.testFlag(Button::Ok))
            rec.answer = Button::Ok;
        else if (m.buttons.testFlag(Button::Yes))
            rec.answer = Button::Yes;
        else
            rec.answer = Button::Cancel;
    }
    shown_.append(rec);
    if (onShow)
        onShow(rec);
    // The record keeps the chosen answer, but what the caller gets is what the real box reported
    // after the click.
    if (onScreen_)
        return answerOnScreen(m, rec.answer);
    return rec.answer;
}

namespace {
QString buttonText(Button b)
{
    switch (b) {
    case Button::Ok: return QStringLiteral("确定");
    case Button::Yes: return QStringLiteral("是");
    case Button::No: return QStringLiteral("否");
    case Button::Cancel: return QStringLiteral("取消");
    case Button::Abort: return QStringLiteral("中止");
    case Button::Retry: return QStringLiteral("重试");
    case Button::Ignore: return QStringLiteral("忽略");
    case Button::None: break;
    }
    return {};
}
} // namespace

Button ScriptedDialogs::answerOnScreen(const tv::ui::Message& m, Button answer)
{
    // The box is found once it is on the screen (inside its own event loop)
    // and its button clicked with the mouse.
    auto* clicker = new QTimer;
    clicker->setInterval(5);
    const QString text = m.text;
    const QString caption = buttonText(answer);
    QObject::connect(clicker, &QTimer::timeout, clicker, [clicker, text, caption] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->text() != text)
                continue;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == caption) {
                    clicker->stop();
                    // deleteLater rather than delete, since the timer is still running its own
                    // timeout slot here.
                    clicker->deleteLater();
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
        }
    });
    clicker->start();
    // Held as a QPointer so that a window destroyed while the box is up leaves it null rather than
    // dangling.
    const QPointer<QWidget> under = QApplication::activeWindow();
    // The handler is removed for the call so that Dialogs::show opens the real box instead of
    // coming back into this object; it is put back straight after.
    tv::ui::Dialogs::setHandler(nullptr);
    const Button got = tv::ui::Dialogs::show(m.text, m.caption, m.kind, m.buttons, m.defaultButton);
    tv::ui::Dialogs::setHandler(this);
    // The window manager gives the window under the box its activation back,
    // at a later turn of the event loop (the headless platform has none).
    QTimer::singleShot(0, [under] {
        // The activation is restored only if the window is still shown and no other window has
        // taken it meanwhile.
        if (under && under->isVisible() && !QApplication::activeWindow())
            QApplication::setActiveWindow(under);
    });
    return got;
}

bool ScriptedDialogs::input(const QString& caption, const QString& prompt, QString& value)
{
    tv::ui::Message rec{prompt, caption, tv::ui::MessageKind::Plain, Button::Ok | Button::Cancel, Button::Ok, Button::Cancel};
    bool ok = false;
    if (!inputs_.isEmpty()) {
        const QString v = inputs_.dequeue();
        // A null queued string means the box was cancelled: value is left untouched and false is
        // returned. An empty but non-null string is accepted as Ok.
        if (!v.isNull()) {
            value = v;
            ok = true;
            rec.answer = Button::Ok;
        }
    } else {
        // With no text queued, the box counts as unscripted, value is left untouched and the
        // result is false.
        ++unscripted_;
    }
    shown_.append(rec);
    if (onShow)
        onShow(rec);
    return ok;
}

} // namespace tvtest
