#pragma once
// The remote methods of the two data modules and the applying of a client
// dataset's change log to a provider.

#include "appserver/Schema.h"
#include "appserver/Store.h"
#include "platform/remote/Wire.h"

#include <QString>

namespace tv::appserver {

struct CallResult {
    remote::Value result;   // text, or null for methods without a result
    remote::Value out;      // map of by-reference variant arguments ("1": packet), or null
};

// Runs one method on the connection's module. Throws ServerError with the
// text the client shows (unknown method, bad arguments, SQL error).
CallResult callMethod(Db& db, const QString& method, const remote::Value::List& args);

// The table a provider writes to on this module; nullptr for an unknown provider.
const TableDef* providerTable(Module module, const QString& provider);

// Applies `changes` (PROTOCOL.md "apply") each in its own transaction; returns
// {"applied": n, "errors": [{"index", "reason"}]}. Throws ServerError for an
// unknown provider or a malformed change list.
remote::Value applyChanges(Db& db, const QString& provider, const remote::Value& changes);

// A unit of work refused by one of its own conditions or by a refused change:
// what() is the text the client shows, step the position of the step.
class UnitRefused : public ServerError {
public:
    UnitRefused(int step, const std::string& text) : ServerError(text), step_(step) {}
    int step() const { return step_; }

private:
    int step_;
};

// Applies a unit of work (PROTOCOL.md "unit"): its statements, conditions and
// change logs in order, in one write transaction, all or nothing. Returns the
// number of steps; throws UnitRefused or ServerError and keeps nothing then.
int applyUnit(Db& db, const remote::Value& steps);

// " and ztname='X'" -> X; "" -> nullopt (every account). Throws for any other text.
std::optional<std::string> parseAccountClause(const std::string& clause);
// Comma list as the client splits it: entries holding a blank, a control
// character, a comma or a double quote go between double quotes.
std::string commaList(const std::vector<std::string>& entries);

} // namespace tv::appserver
