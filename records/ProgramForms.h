#pragma once
// Wires the forms of every subsystem to the dispatcher's function codes and to
// the main window's buttons (the client's start-up; tests that go over every form).
void RegisterProgramForms();
