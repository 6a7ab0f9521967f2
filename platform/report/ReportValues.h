#pragma once
// Named values every report can show, such as the configured fee captions
// ([FeeName0] in a template). The program registers one lookup at start-up;
// the values are read each time a report is prepared, so they are always the
// current ones, whichever form prepares the report.

#include <QString>
#include <functional>
#include <optional>

namespace tv::report {

// Gives the value of a name, or nothing when the name is not one of the values.
using ValueLookup = std::function<std::optional<QString>(const QString& name)>;

// Replaces the lookup (an empty one removes it).
void setReportValues(ValueLookup lookup);
std::optional<QString> reportValue(const QString& name);

} // namespace tv::report
