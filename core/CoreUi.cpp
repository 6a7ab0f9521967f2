#include "CoreUi.h"

#include "classlib/csAllClass.h"
#include "classlib/csFormBase.h"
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
    int b = 0;
    int e = int(s.size());
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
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
