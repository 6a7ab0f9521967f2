#pragma once
// What the buttons of the launch panels do: run a main-window action or open
// a registered form.
#include <QString>

// Runs a main-window action through the dispatcher ("act_base_hx", ...).
void RunMainAction(const char* actionName);
// Opens a form by class name, modally; the not-available message when it is not in this build.
void OpenFormByName(const QString& className);
