#pragma once
// The store's half of the account rule: a row refers only to rows of its own
// account (tv::remote::AccountReferences). Triggers on the business tables
// refuse an insert or update that makes a row refer to a row of another
// account, whatever road the write came by (a statement, a dataset's changes,
// a unit of work, the admin command), with the text the operator reads.
#include <string>
#include <vector>

namespace tv::appserver {

// The name prefix of the triggers below.
inline constexpr const char* kAccountRuleTrigger = "account_ref_";

// CREATE TRIGGER statements on fw_data_xzl_my's tables, one per reference and
// change (insert, update of the referring column, the row's account or kind).
std::vector<std::string> accountRuleTriggers();

} // namespace tv::appserver
