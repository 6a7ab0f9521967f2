/*
 * One EnterFilter, parented to the form, watches every child widget that exists when
 * EnterMovesToNextControl runs. It turns Return or Enter into a Tab key press sent to the same
 * widget. Widgets created later are not watched.
 */
#include "records/clients/FormKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace tv::records {

namespace {
class EnterFilter : public QObject {
public:
    explicit EnterFilter(QWidget* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Text edits keep Enter for new lines and buttons keep it for pressing, so the key passes
        // through to them.
        if (qobject_cast<QPlainTextEdit*>(watched) || qobject_cast<QTextEdit*>(watched)
            || qobject_cast<QAbstractButton*>(watched))
            return false;
        // As Tab would: the platform's own move to the next control.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        // Returning true swallows the original Enter, so the widget does not also act on it.
        return true;
    }

private:
    QPointer<QWidget> form_;
};
} // namespace

void EnterMovesToNextControl(QWidget* form)
{
    auto* filter = new EnterFilter(form);
    for (QWidget* w : form->findChildren<QWidget*>())
        w->installEventFilter(filter);
}

} // namespace tv::records
