#pragma once
// The few user-interface services the core's road needs, in one place.
#include <QString>
#include <functional>

class QWidget;

namespace tv::core {

// A message box captioned "提示信息" with an OK button.
void Info(const QString& text);

// The same box without an icon, as the record and check routines show it.
void Note(const QString& text);

// Blanks and control characters off both ends, as the operator's typing is read.
QString TrimControls(const QString& s);

// Ending the client: the request is recorded, messages shown afterwards still
// show, and the loop ends at its next turn.
void RequestEnd();
bool EndRequested();

// Opens a function's form: created without owner, captioned (an empty
// caption keeps its own), centred, shown modally and released when it closes.
void ShowFunctionForm(const std::function<QWidget*()>& factory, const QString& caption);

// Shows a form the main window's buttons open: a dialog modally, released
// when it closes; a window that is no dialog as a window of its own, one per
// form (a second opening shows the first again).
void ShowOwnedModal(QWidget* form);

} // namespace tv::core
