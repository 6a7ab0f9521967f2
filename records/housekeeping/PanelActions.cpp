/*
 * Gives the launch-panel buttons their two behaviours: trigger a main-window action found by name,
 * or show a registered form modally, each falling back to the not-available notice.
 */
#include "records/housekeeping/PanelActions.h"

#include "classlib/csAllClass.h"
#include "core/CoreUi.h"
#include "core/FormRegistry.h"
#include "core/uMain.h"

#include <QAction>

namespace {
const QString kNotAvailable = QStringLiteral("没有该功能，请于供应商联系！");
}

void RunMainAction(const char* actionName)
{
    // With no main window yet, or no action of that name, the lookup yields null and the notice is
    // shown.
    QAction* a = frmMain ? frmMain->ActionByName(QString::fromLatin1(actionName)) : nullptr;
    if (!a) {
        tv::core::Info(kNotAvailable);
        return;
    }
    a->trigger();
}

void OpenFormByName(const QString& className)
{
    const tv::core::FormFactory factory = tv::core::NamedForm(className);
    if (!factory) {
        tv::core::Info(kNotAvailable);
        return;
    }
    GetAllClass()->FormBasePart->ShowFormModal(factory, QString());
}
