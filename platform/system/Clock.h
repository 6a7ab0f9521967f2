#pragma once
// The one "now" of the program. Everything that reads the date or time asks
// here, so tests can fix it (Clock::setFixed) and get the same day every run.
#include <QDate>
#include <QDateTime>

namespace tv::system {

class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Tests: freeze the clock at t (local time); clearFixed() returns to the real one.
    static void setFixed(const QDateTime& t);
    static void clearFixed();
    static bool isFixed();
};

} // namespace tv::system
