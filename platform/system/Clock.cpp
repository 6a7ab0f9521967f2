/*
 * Returns the real local time unless setFixed stored a valid QDateTime; an invalid one means not
 * frozen.
 */
#include "platform/system/Clock.h"

namespace tv::system {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
void Clock::setFixed(const QDateTime& t) { g_fixed = t; }
void Clock::clearFixed() { g_fixed = QDateTime(); }
bool Clock::isFixed() { return g_fixed.isValid(); }

} // namespace tv::system
