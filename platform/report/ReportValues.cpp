/*
 * Keeps one process-wide lookup in a function-local static; reportValue asks it, or gives nothing
 * while none is set.
 */
#include "platform/report/ReportValues.h"

namespace tv::report {

namespace {

ValueLookup& lookup()
{
    static ValueLookup l;
    return l;
}

} // namespace

void setReportValues(ValueLookup l)
{
    lookup() = std::move(l);
}

std::optional<QString> reportValue(const QString& name)
{
    if (const ValueLookup& l = lookup())
        return l(name);
    return std::nullopt;
}

} // namespace tv::report
