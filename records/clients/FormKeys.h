#pragma once
// The Enter key of the record forms: it moves to the next control, except in a
// memo (where it starts a new line) and on a button (which it presses).
class QWidget;

namespace tv::records {
// Call once the form's controls exist.
void EnterMovesToNextControl(QWidget* form);
}
