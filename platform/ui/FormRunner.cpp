#include "platform/ui/FormRunner.h"
#include "platform/ui/AppLifecycle.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace tv::ui {

namespace {
FormRunner::Hook g_hook;
QList<QPointer<QDialog>> g_open;
} // namespace

int FormRunner::exec(QDialog* form)
{
    if (!form)
        return QDialog::Rejected;
    if (AppLifecycle::endRequested())
        return QDialog::Rejected;

    // A form with WA_DeleteOnClose is gone when exec() returns: it is only
    // ever looked at through a guard.
    QPointer<QDialog> self(form);
    g_open.append(self);
    struct Pop {
        QPointer<QDialog> f;
        ~Pop()
        {
            g_open.removeIf([this](const QPointer<QDialog>& p) { return p.isNull() || p == f; });
        }
    } pop{self};

    if (g_hook) {
        Hook h = g_hook;
        QPointer<QDialog> guard(form);
        // The zero timer fires inside the dialog's own loop, after show().
        QTimer::singleShot(0, form, [h, guard] {
            if (guard)
                h(guard.data());
        });
    }
    return form->exec();
}

void FormRunner::centre(QDialog* form)
{
    if (!form)
        return;
    QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    form->adjustSize();
    QRect r = form->frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    form->move(r.topLeft());
}

void FormRunner::setHook(Hook hook) { g_hook = std::move(hook); }
const FormRunner::Hook& FormRunner::hook() { return g_hook; }

QList<QDialog*> FormRunner::openForms()
{
    QList<QDialog*> out;
    for (const auto& p : g_open)
        if (p)
            out.append(p.data());
    return out;
}

} // namespace tv::ui
