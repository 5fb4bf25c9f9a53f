#include "tesk_latex/macros/macro.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/macros/builtins.h"

#include <QRegularExpression>

namespace tesk::latex {

TokenMacro::TokenMacro(
    TokenList body, int n, std::optional<TokenList> def, std::optional<std::vector<TokenList>> delims)
    : MacroDefinition(Kind), numArgs(n), optionalDefault(std::move(def)), delimiters(std::move(delims)),
      m_body(std::move(body))
{ }

std::shared_ptr<const TokenMacro> TokenMacro::parse(const QString &source, std::optional<int> n,
    std::optional<TokenList> def, std::optional<std::vector<TokenList>> delims)
{
    auto m =
        std::make_shared<TokenMacro>(TokenList(), n ? *n : highestParameter(source), std::move(def), std::move(delims));
    m->m_source = source;
    m->m_fromSource = true;
    return m;
}

int TokenMacro::highestParameter(const QString &text)
{
    int best = 0;
    const int n = int(text.size());
    for (int i = 0; i + 1 < n; ++i) {
        if (text[i] != QLatin1Char('#')) continue;
        const QChar d = text[i + 1];
        if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) best = std::max(best, d.unicode() - '0');
    }
    return best;
}

const TokenList &TokenMacro::body() const
{
    if (m_fromSource) std::call_once(m_lexed, [this] { m_body = tokenize(*m_source); });
    return m_body;
}

MacroMapPtr fixedMacros(MacroHash map)
{
    auto m = std::make_shared<MacroMap>();
    m->entries = std::move(map);
    m->fixed = true;
    return m;
}

namespace {

// Merged lower layers, keyed by the three layer maps. The key holds the maps themselves, so
// a freed map's address can never be mistaken for a live one, and tables hold the merged
// maps by shared ownership, so emptying the cache frees nothing a table still reads.
struct MergeKey {
    MacroMapPtr ext, base, fallback;
    bool same(const MergeKey &o) const { return ext == o.ext && base == o.base && fallback == o.fallback; }
};
struct MergeCache {
    std::mutex lock;
    std::vector<std::pair<MergeKey, std::shared_ptr<const MacroHash>>> entries;
};
MergeCache &mergeCache()
{
    static MergeCache c;
    return c;
}

bool emptyOrFixed(const MacroMapPtr &m) { return !m || m->entries.isEmpty() || m->fixed; }

} // namespace

MacroTable::MacroTable(MacroMapPtr base) : m_base(std::move(base)) { }

void MacroTable::setExtensionLayer(MacroMapPtr layer)
{
    ++m_generation;
    m_extension = std::move(layer);
    forget();
}

void MacroTable::setFallbackLayer(MacroMapPtr layer)
{
    ++m_generation;
    m_fallback = std::move(layer);
    forget();
}

void MacroTable::forget() const
{
    m_merged.reset();
    m_mergeTried = false;
    m_lastValid = false;
    m_lastResult.reset();
}

const MacroHash *MacroTable::mergedBase() const
{
    if (m_mergeTried) return m_merged.get();
    m_mergeTried = true;
    if (!m_base || m_base != builtinMacroMap() || !emptyOrFixed(m_extension) || !emptyOrFixed(m_fallback))
        return nullptr;
    const MergeKey key{m_extension, m_base, m_fallback};
    auto &cache = mergeCache();
    std::lock_guard<std::mutex> g(cache.lock);
    for (const auto &e : cache.entries)
        if (e.first.same(key)) {
            m_merged = e.second;
            return m_merged.get();
        }
    if (cache.entries.size() >= 16) cache.entries.clear();
    auto merged = std::make_shared<MacroHash>();
    if (m_fallback) *merged = m_fallback->entries;
    for (auto it = m_base->entries.cbegin(); it != m_base->entries.cend(); ++it) merged->insert(it.key(), it.value());
    if (m_extension)
        for (auto it = m_extension->entries.cbegin(); it != m_extension->entries.cend(); ++it)
            merged->insert(it.key(), it.value());
    cache.entries.emplace_back(key, merged);
    m_merged = std::move(merged);
    return m_merged.get();
}

MacroPtr MacroTable::inherited(const QString &name) const
{
    if (const MacroHash *m = mergedBase()) return m->value(name);
    if (m_extension)
        if (auto it = m_extension->entries.constFind(name); it != m_extension->entries.cend()) return *it;
    if (m_base)
        if (auto it = m_base->entries.constFind(name); it != m_base->entries.cend()) return *it;
    if (m_fallback)
        if (auto it = m_fallback->entries.constFind(name); it != m_fallback->entries.cend()) return *it;
    return nullptr;
}

const MacroPtr &MacroTable::current(const QString &name) const
{
    // Token texts are mostly shared strings: the same data is the same name.
    if (m_lastValid &&
        (name.constData() == m_lastName.constData() ? name.size() == m_lastName.size() : name == m_lastName))
        return m_lastResult;
    MacroPtr r;
    if (!m_user.isEmpty()) {
        if (auto it = m_user.constFind(name); it != m_user.cend()) r = *it;
        else r = inherited(name);
    } else {
        r = inherited(name);
    }
    m_lastName = name;
    m_lastResult = std::move(r);
    m_lastValid = true;
    return m_lastResult;
}

void MacroTable::setUser(const QString &name, MacroPtr def)
{
    auto it = m_user.find(name);
    if (it == m_user.end()) {
        m_user.insert(name, std::move(def));
        m_userOrder.push_back(name);
    } else {
        *it = std::move(def);
    }
}

void MacroTable::set(const QString &name, MacroPtr def, bool global)
{
    if (global) {
        for (SaveMap &g : m_groups) {
            auto it = g.index.constFind(name);
            if (it != g.index.cend()) g.entries[size_t(*it)].macro = def;
        }
    } else if (!m_groups.empty()) {
        SaveMap &g = m_groups.back();
        if (!g.index.contains(name)) {
            Saved s;
            s.key = name;
            auto u = m_user.constFind(name);
            s.macro = u != m_user.cend() ? *u : inherited(name);
            g.index.insert(name, int(g.entries.size()));
            g.entries.push_back(std::move(s));
        }
    }
    setUser(name, std::move(def));
    ++m_generation;
    m_lastValid = false;
    m_lastResult.reset();
}

const std::any *MacroTable::state(const QString &key) const
{
    auto it = m_state.constFind(key);
    return it == m_state.cend() ? nullptr : &*it;
}

void MacroTable::setState(const QString &key, std::any value, bool global)
{
    const QString saveKey = QChar(0) + key;
    if (global) {
        for (SaveMap &g : m_groups) {
            auto it = g.index.constFind(saveKey);
            if (it != g.index.cend()) {
                g.entries[size_t(*it)].value = value;
                g.entries[size_t(*it)].absent = false;
            }
        }
    } else if (!m_groups.empty()) {
        SaveMap &g = m_groups.back();
        if (!g.index.contains(saveKey)) {
            Saved s;
            s.key = saveKey;
            s.isState = true;
            auto it = m_state.constFind(key);
            if (it == m_state.cend()) s.absent = true;
            else s.value = *it;
            g.index.insert(saveKey, int(g.entries.size()));
            g.entries.push_back(std::move(s));
        }
    }
    m_state.insert(key, std::move(value));
}

void MacroTable::beginGroup() { m_groups.emplace_back(); }

void MacroTable::endGroup()
{
    if (m_groups.empty()) return;
    SaveMap g = std::move(m_groups.back());
    m_groups.pop_back();
    if (g.entries.empty()) return;
    for (Saved &s : g.entries) {
        if (s.isState) {
            const QString key = s.key.mid(1);
            if (s.absent) m_state.remove(key);
            else m_state.insert(key, std::move(s.value));
        } else {
            setUser(s.key, std::move(s.macro));
        }
    }
    ++m_generation;
    m_lastValid = false;
    m_lastResult.reset();
}

bool MacroTable::hasOwn(const QString &name) const
{
    if (auto it = m_user.constFind(name); it != m_user.cend()) return *it != nullptr;
    if (m_extension && m_extension->entries.contains(name)) return true;
    return m_base && m_base->entries.contains(name);
}

bool MacroTable::hasUserDefinition(const QString &name) const
{
    auto it = m_user.constFind(name);
    return it != m_user.cend() && *it;
}

QStringList MacroTable::definedNames() const
{
    QStringList out;
    for (const QString &n : m_userOrder)
        if (m_user.value(n)) out << n;
    return out;
}

} // namespace tesk::latex
