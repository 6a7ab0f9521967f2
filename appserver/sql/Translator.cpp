#include "appserver/sql/Translator.h"

#include "appserver/sql/Catalog_p.h"
#include "appserver/sql/DateTime.h"
#include "appserver/sql/Emit.h"

#include <list>
#include <mutex>
#include <unordered_map>

namespace tv::sql {

// Bounded LRU of translations keyed by the exact text; dropped when the catalog changes.
// Bounded in bytes too: long texts (long filters, bulk statements) are seldom
// sent twice, and a few of them must not hold the memory of thousands.
struct Translator::Impl {
    Impl(const Catalog& c, std::size_t cap) : catalog(c), capacity(cap ? cap : 1) {}

    using Entry = std::pair<std::string, std::shared_ptr<const Translation>>;
    const Catalog& catalog;
    const std::size_t capacity;
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::list<Entry> lru; // most recent first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    std::size_t bytes = 0;

    static constexpr std::size_t kMaxCachedText = 16 * 1024;
    static constexpr std::size_t kMaxBytes = 32u << 20;

    static std::size_t cost(const Entry& e)
    {
        std::size_t n = e.first.size() + 256;
        for (const auto& st : e.second->statements)
            n += st.sql.size() + st.columns.size() * 48;
        return n;
    }

    void clear()
    {
        index.clear();
        lru.clear();
        bytes = 0;
    }
};

Translator::Translator(const Catalog& catalog, std::size_t cacheCapacity)
    : impl_(std::make_unique<Impl>(catalog, cacheCapacity))
{
}

Translator::~Translator() = default;

std::shared_ptr<const Translation> Translator::translate(std::string_view tsql) const
{
    auto snap = impl_->catalog.snapshot();
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->generation != snap->generation) {
            impl_->clear();
            impl_->generation = snap->generation;
        }
        auto it = impl_->index.find(tsql);
        if (it != impl_->index.end()) {
            impl_->lru.splice(impl_->lru.begin(), impl_->lru, it->second);
            return it->second->second;
        }
    }
    // Translate outside the lock; two threads may translate one text at once, harmlessly.
    std::shared_ptr<const Translation> result;
    try {
        result = std::make_shared<const Translation>(translateText(*snap, tsql));
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        // Whatever else goes wrong is this text's failure, never the server's.
        throw Error(std::string("Unsupported SQL near '") + std::string(tsql.substr(0, 40)) + "': " + e.what());
    }
    std::lock_guard lock(impl_->mutex);
    if (impl_->generation != snap->generation)
        return result;
    if (tsql.size() <= Impl::kMaxCachedText && impl_->index.find(tsql) == impl_->index.end()) {
        impl_->lru.emplace_front(std::string(tsql), result);
        impl_->index.emplace(std::string_view(impl_->lru.front().first), impl_->lru.begin());
        impl_->bytes += Impl::cost(impl_->lru.front());
        while (impl_->lru.size() > impl_->capacity || (impl_->bytes > Impl::kMaxBytes && impl_->lru.size() > 1)) {
            impl_->bytes -= Impl::cost(impl_->lru.back());
            impl_->index.erase(std::string_view(impl_->lru.back().first));
            impl_->lru.pop_back();
        }
    }
    return result;
}

void Translator::clearCache() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->clear();
}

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

} // namespace tv::sql
