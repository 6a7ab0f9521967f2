#pragma once
// The store's half of the account rule: a row refers only to rows of its own
// account (tv::remote::AccountReferences). Triggers on the business tables
// refuse an insert or update that makes a row refer to a row of another
// account, whatever road the write came by (a statement, a dataset's changes,
// a unit of work, the admin command), with the text the operator reads.
#include <string>
#include <vector>

struct sqlite3;

namespace tv::appserver {

// The name prefix of the triggers below.
inline constexpr const char* kAccountRuleTrigger = "account_ref_";

// The function the triggers refuse with: its text (the row named, the field,
// where to repair) is the statement's error. Every connection registers it.
inline constexpr const char* kAccountRuleRefusal = "tv_account_refusal";
void registerAccountRuleFunctions(sqlite3* db);

// CREATE TRIGGER statements on fw_data_xzl_my's tables, one per reference and
// change (insert, update of the referring column, the row's account or kind),
// and one on the table referred to: a row does not move to another account
// while rows of another account refer to it.
std::vector<std::string> accountRuleTriggers();

} // namespace tv::appserver
