#pragma once
// Lays a template's bands out over the rows of its dataset into pages.

#include "platform/report/Pages.h"
#include "platform/report/RowSource.h"
#include "platform/report/Template.h"

#include <QHash>
#include <optional>

namespace tv::report {

// `texts` holds memo texts the program has set, keyed by lower-case object
// name; they are shown as they are, without expressions. `rows` feeds the
// MasterData band (may be null when the template has none).
std::optional<PreparedPages> preparePages(const ReportTemplate& t, const QHash<QString, QString>& texts,
                                          const RowSource* rows, QString* error);

} // namespace tv::report
