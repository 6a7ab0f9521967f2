/*
 * Routes every message box and text prompt either to an installed test handler or to a real Qt
 * dialog, counting open boxes so the end request can wait for them. show first asks the cause
 * function what a text tells, and a cause already told since the last newAction is not shown
 * again. Real boxes map the enum buttons to Qt standard buttons with Chinese labels, get a spacer
 * as wide as FormRunner::titleWidth gives for the caption, and are centred.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QMessageBox>

namespace tv::ui {

namespace {
DialogHandler* g_handler = nullptr;
std::function<QString(const QString&)> g_causeOf;
QStringList g_told;   // causes told since the operator's last action
// Raised by OpenGuard for the life of each shown box or input call, including those a handler
// answers.
int g_open = 0;

struct OpenGuard {
    OpenGuard() { ++g_open; }
    ~OpenGuard() { --g_open; }
};

QMessageBox::Icon iconOf(MessageKind k)
{
    switch (k) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    Button ours;
    QMessageBox::StandardButton qt;
    const char* text;
};
// One row per Button, linking it to its Qt standard button and the label put on it.
const ButtonMap kButtons[] = {
    {Button::Ok, QMessageBox::Ok, "确定"},       {Button::Yes, QMessageBox::Yes, "是"},
    {Button::No, QMessageBox::No, "否"},         {Button::Cancel, QMessageBox::Cancel, "取消"},
    {Button::Abort, QMessageBox::Abort, "中止"}, {Button::Retry, QMessageBox::Retry, "重试"},
    {Button::Ignore, QMessageBox::Ignore, "忽略"},
};

Button realBox(const Message& m)
{
    QMessageBox box(iconOf(m.kind), m.caption, m.text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto& b : kButtons) {
        if (m.buttons.testFlag(b.ours)) {
            box.addButton(b.qt);
            if (auto* w = box.button(b.qt))
                w->setText(QString::fromUtf8(b.text));
        }
    }
    for (const auto& b : kButtons)
        if (b.ours == m.defaultButton)
            box.setDefaultButton(b.qt);
    // The desktop's title bar shows the caption beside the window's icon and
    // buttons; Qt leaves a box only 50 px beyond its caption, and a short
    // message's box would have it cut ("提…息").
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer spans every column in a new bottom row, reserving the caption's width.
        const int room = FormRunner::titleWidth(m.caption);
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
    }
    // Centred on the screen with its frame, as the forms are.
    FormRunner::centre(&box);
    const int r = box.exec();
    // exec returns the standard button clicked, matched back to ours here.
    for (const auto& b : kButtons)
        if (b.qt == r)
            return b.ours;
    // Closed without a button: what Escape would give.
    if (m.buttons.testFlag(Button::Cancel)) return Button::Cancel;
    // Cancel wins over No; with neither offered the answer is Ok.
    if (m.buttons.testFlag(Button::No)) return Button::No;
    return Button::Ok;
}
} // namespace

QString Dialogs::infoCaption() { return QStringLiteral("提示信息"); }

QString Dialogs::appTitle() { return QCoreApplication::applicationName(); }

Button Dialogs::show(const QString& text, const QString& caption, MessageKind kind, Buttons buttons,
                     Button defaultButton)
{
    // Asking for no buttons falls back to Ok alone; answer stays None here.
    Message m{text, caption, kind, buttons ? buttons : Buttons(Button::Ok), defaultButton, Button::None};
    // Questions bypass the cause check; an empty cause, or no cause function, always shows the
    // box.
    if (const QString cause = g_causeOf && kind != MessageKind::Question ? g_causeOf(text) : QString();
        !cause.isEmpty()) {
        // A repeated cause is swallowed, returning Ok when the box offered it and None otherwise.
        if (g_told.contains(cause))
            return m.buttons.testFlag(Button::Ok) ? Button::Ok : Button::None;
        g_told << cause;
    }
    // Counted only for boxes actually shown, including ones a handler answers.
    OpenGuard open;
    return g_handler ? g_handler->show(m) : realBox(m);
}

void Dialogs::info(const QString& text) { show(text, infoCaption(), MessageKind::Information); }
void Dialogs::warning(const QString& text) { show(text, infoCaption(), MessageKind::Warning); }
void Dialogs::error(const QString& text) { show(text, infoCaption(), MessageKind::Error); }

bool Dialogs::yesNo(const QString& text, const QString& caption)
{
    return show(text, caption, MessageKind::Question, Button::Yes | Button::No, Button::Yes) == Button::Yes;
}

void Dialogs::plain(const QString& text) { show(text, appTitle(), MessageKind::Plain); }

bool Dialogs::input(const QString& caption, const QString& prompt, QString& value)
{
    OpenGuard open;
    // The handler answers the prompt and sets value itself.
    if (g_handler)
        return g_handler->input(caption, prompt, value);
    bool ok = false;
    const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // Cancel leaves value at its default.
    if (ok)
        value = v;
    return ok;
}

void Dialogs::setHandler(DialogHandler* h) { g_handler = h; }
DialogHandler* Dialogs::handler() { return g_handler; }
int Dialogs::openCount() { return g_open; }

void Dialogs::setCauseOf(std::function<QString(const QString&)> cause) { g_causeOf = std::move(cause); }

void Dialogs::newAction() { g_told.clear(); }

} // namespace tv::ui
