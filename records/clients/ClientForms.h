#pragma once
// Registers the client, ID-card and blacklist forms with the dispatcher (13
// client editor, 1 comprehensive query) and by class name for the main
// window's buttons and the control panel.
namespace tv::records {
void RegisterClientForms();
}
