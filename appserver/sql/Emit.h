#pragma once
#include "appserver/sql/Catalog_p.h"

namespace tv::sql {

// Parses, types and emits one T-SQL text (uncached). Throws Error.
Translation translateText(const Catalog::Snapshot& catalog, std::string_view tsql);

} // namespace tv::sql
