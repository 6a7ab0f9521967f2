#include "tests/support/ScriptedDialogs.h"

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
    const bool choice = m.buttons != tv::ui::Buttons(Button::Ok);
    if (choice && !answers_.isEmpty()) {
        rec.answer = answers_.dequeue();
    } else if (!choice && !answers_.isEmpty() && answers_.head() == Button::Ok) {
        rec.answer = answers_.dequeue();
    } else {
        if (choice)
            ++unscripted_;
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
    return rec.answer;
}

bool ScriptedDialogs::input(const QString& caption, const QString& prompt, QString& value)
{
    tv::ui::Message rec{prompt, caption, tv::ui::MessageKind::Plain, Button::Ok | Button::Cancel, Button::Ok, Button::Cancel};
    bool ok = false;
    if (!inputs_.isEmpty()) {
        const QString v = inputs_.dequeue();
        if (!v.isNull()) {
            value = v;
            ok = true;
            rec.answer = Button::Ok;
        }
    } else {
        ++unscripted_;
    }
    shown_.append(rec);
    if (onShow)
        onShow(rec);
    return ok;
}

} // namespace tvtest
