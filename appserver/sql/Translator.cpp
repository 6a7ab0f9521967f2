#include "appserver/sql/Translator.h"

#include "appserver/sql/Catalog_p.h"
#include "appserver/sql/DateTime.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace tv::sql {

struct Translator::Impl {
    Impl(const Catalog& c, std::size_t cap) : catalog(c), capacity(cap) {}
    const Catalog& catalog;
    std::size_t capacity;
    mutable std::mutex mutex;
};

Translator::Translator(const Catalog& catalog, std::size_t cacheCapacity)
    : impl_(std::make_unique<Impl>(catalog, cacheCapacity))
{
}

Translator::~Translator() = default;

std::shared_ptr<const Translation> Translator::translate(std::string_view tsql) const
{
    throw Error("Unsupported SQL near '" + std::string(tsql.substr(0, 20)) + "'");
}

void Translator::clearCache() const {}

std::optional<std::string> canonicalDateTime(std::string_view text)
{
    dt::DateTime d;
    if (!dt::parse(text, d))
        return std::nullopt;
    return dt::canonical(d);
}

std::string quoteLiteral(std::string_view text)
{
    std::string r;
    r.reserve(text.size() + 2);
    r += '\'';
    for (char c : text) {
        if (c == '\'')
            r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

void registerFunctions(sqlite3*) {}

} // namespace tv::sql
