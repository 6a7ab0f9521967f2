#pragma once
// The application's end request. Ending the client means asking the application
// to quit: open modal forms are closed (rejected), message boxes shown after the
// request still show, and the main loop ends at its next turn once no box or
// form is open. Roads that may end the client ask endRequested() after each step.
//
// app/ main() runs AppLifecycle::exec() instead of QApplication::exec(), so an
// end requested before the loop starts (e.g. during login) ends the program too.
#include <QString>

namespace tv::ui {

class AppLifecycle {
public:
    static void requestEnd();
    static bool endRequested();
    // Runs the main loop unless the end was already requested; returns the exit code.
    static int exec();
    // Tests: forget an earlier request.
    static void reset();
};

// Lets pending events (paints, input, timers) run, as a long operation's loop does.
void ProcessMessages();

} // namespace tv::ui
