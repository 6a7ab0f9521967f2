/*
 * Installs a FormRunner hook for this object's lifetime that records each shown dialog, passes it
 * to the next queued handler or rejects it when none is queued, and restores the previous hook on
 * destruction.
 */
#include "tests/support/ModalForms.h"

#include <QPointer>
#include <QTimer>

namespace tvtest {

ModalForms::ModalForms() : previous_(tv::ui::FormRunner::hook())
{
    tv::ui::FormRunner::setHook([this](QDialog* d) { run(d); });
}

ModalForms::~ModalForms() { tv::ui::FormRunner::setHook(previous_); }

ModalForms& ModalForms::expect(Handler h)
{
    handlers_.enqueue(std::move(h));
    return *this;
}

void ModalForms::run(QDialog* d)
{
    shown_.append({QString::fromLatin1(d->metaObject()->className()), d->objectName(), d->windowTitle()});
    if (handlers_.isEmpty()) {
        ++unexpected_;
        d->reject();
        return;
    }
    Handler h = handlers_.dequeue();
    // The handler may close and destroy the dialog, so the guard, not d, is checked afterwards.
    QPointer<QDialog> guard(d);
    h(d);
    if (guard && guard->isVisible()) {
        QTimer::singleShot(10000, guard.data(), [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "modal form " << guard->metaObject()->className() << " left open by its handler";
                guard->reject();
            }
        });
    }
}

} // namespace tvtest
