#include "CoreUi.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
#include "platform/text/Trim.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRunner.h"

#include <QDialog>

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
    auto* form = qobject_cast<QDialog*>(w);
    if (!form)
        return;
    tv::ui::FormRunner::exec(form);
}

} // namespace tv::core
