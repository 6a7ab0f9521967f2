#include "CoreUi.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
#include "platform/text/Trim.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include "core/FormRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <cstring>

namespace tv::core {

void Info(const QString& text)
{
    tv::ui::Dialogs::info(text);
}

void Note(const QString& text)
{
    tv::ui::Dialogs::show(text, tv::ui::Dialogs::infoCaption(), tv::ui::MessageKind::Plain, tv::ui::Button::Ok);
}

QString TrimControls(const QString& s)
{
    return tv::text::TrimControls(s);
}

void RequestEnd()
{
    tv::ui::AppLifecycle::requestEnd();
}

bool EndRequested()
{
    return tv::ui::AppLifecycle::endRequested();
}

void ShowFunctionForm(const std::function<QWidget*()>& factory, const QString& caption)
{
    if (factory)
        GetAllClass()->FormBasePart->ShowFormModal(factory, caption);
}

void ShowOwnedModal(QWidget* w)
{
    if (!w)
        return;
    auto* form = qobject_cast<QDialog*>(w);
    if (!form) {
        // A window that is no dialog: one per form, shown again while it
        // lives; it goes with the main window.
        QWidget* main = MainWindow() ? MainWindow()->widget : nullptr;
        QWidget* shown = w;
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != w && other->objectName() == w->objectName()
                && std::strcmp(other->metaObject()->className(), w->metaObject()->className()) == 0) {
                shown = other;
                break;
            }
        if (shown != w)
            delete w;
        else if (main && !w->parentWidget())
            w->setParent(main, Qt::Window);
        shown->show();
        shown->raise();
        shown->activateWindow();
        return;
    }
    // Released when it closes (unless it released itself): no hidden window
    // is left behind for every opening.
    QPointer<QDialog> guard(form);
    tv::ui::FormRunner::exec(form);
    delete guard.data();
}

} // namespace tv::core
