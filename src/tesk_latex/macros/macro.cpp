/*
 * Stores macro definitions and resolves names through layers: user definitions first, then the
 * extension, base and fallback maps. Lookups go through a one-name memo and, where the lower
 * layers allow it, a merged hash shared between tables. Groups work by saving: the first local
 * change to a name or state in a group records the old value, and endGroup() puts it back. Changes
 * to definitions or layers raise a generation counter and drop the memo. Macro bodies given as
 * source text are tokenized on first use.
 */
#include "tesk_latex/macros/macro.h"

#include "tesk_latex/lexer/lexer.h"
#include "tesk_latex/macros/builtins.h"

#include <QRegularExpression>

namespace tesk::latex {

TokenMacro::TokenMacro(
    TokenList body, int n, std::optional<TokenList> def, std::optional<std::vector<TokenList>> delims)
    : MacroDefinition(Kind), numArgs(n), optionalDefault(std::move(def)), delimiters(std::move(delims)),
      body_(std::move(body))
{ }

// Keeps the text and leaves lexing to body(). Without an explicit count, the number of arguments
// is the highest parameter in the text.
std::shared_ptr<const TokenMacro> TokenMacro::parse(const QString &source, std::optional<int> n,
    std::optional<TokenList> def, std::optional<std::vector<TokenList>> delims)
{
    auto m =
        std::make_shared<TokenMacro>(TokenList(), n ? *n : highestParameter(source), std::move(def), std::move(delims));
    m->source_ = source;
    m->fromSource_ = true;
    return m;
}

// Finds the largest digit after a "#", not the number of parameters: "#1+#3" gives 3. "#0" is
// ignored, and text without parameters gives 0.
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

// call_once lets threads that share a macro ask for the body at the same time: one lexes, the
// others wait for the result.
const TokenList &TokenMacro::body() const
{
    if (fromSource_) std::call_once(lexed_, [this] { body_ = tokenize(*source_); });
    return body_;
}

// The fixed mark is what lets mergedBase() merge and cache a map with entries, so the entries must
// not change afterwards.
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
    // Compares identity, not content: maps with equal entries are still different keys.
    bool same(const MergeKey &o) const { return ext == o.ext && base == o.base && fallback == o.fallback; }
};
// One cache serves the whole process, so the entries are touched only under the lock.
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

MacroTable::MacroTable(MacroMapPtr base) : base_(std::move(base)) { }

void MacroTable::setExtensionLayer(MacroMapPtr layer)
{
    ++generation_;
    extension_ = std::move(layer);
    forget();
}

void MacroTable::setFallbackLayer(MacroMapPtr layer)
{
    ++generation_;
    fallback_ = std::move(layer);
    forget();
}

// Needed when a layer changes. A user definition drops only the memo, because the merged hash
// holds no user entries.
void MacroTable::forget() const
{
    merged_.reset();
    mergeTried_ = false;
    lastValid_ = false;
    lastResult_.reset();
}

// Returns null when the layers cannot be merged, and inherited() then searches them one by one.
// The attempt is marked before the checks, so a refusal is remembered too until forget().
const MacroHash *MacroTable::mergedBase() const
{
    if (mergeTried_) return merged_.get();
    mergeTried_ = true;
    if (!base_ || base_ != builtinMacroMap() || !emptyOrFixed(extension_) || !emptyOrFixed(fallback_)) return nullptr;
    const MergeKey key{extension_, base_, fallback_};
    auto &cache = mergeCache();
    std::lock_guard<std::mutex> g(cache.lock);
    for (const auto &e : cache.entries)
        if (e.first.same(key)) {
            merged_ = e.second;
            return merged_.get();
        }
    // A full cache is emptied outright rather than by age.
    if (cache.entries.size() >= 16) cache.entries.clear();
    auto merged = std::make_shared<MacroHash>();
    // Later inserts overwrite earlier ones, so the order gives the precedence: a name in all three
    // maps ends up with the extension's definition.
    if (fallback_) *merged = fallback_->entries;
    for (auto it = base_->entries.cbegin(); it != base_->entries.cend(); ++it) merged->insert(it.key(), it.value());
    if (extension_)
        for (auto it = extension_->entries.cbegin(); it != extension_->entries.cend(); ++it)
            merged->insert(it.key(), it.value());
    cache.entries.emplace_back(key, merged);
    merged_ = std::move(merged);
    return merged_.get();
}

// Both paths must keep the same precedence. An entry holding null also ends the search, hiding the
// name in lower layers.
MacroPtr MacroTable::inherited(const QString &name) const
{
    if (const MacroHash *m = mergedBase()) return m->value(name);
    if (extension_)
        if (auto it = extension_->entries.constFind(name); it != extension_->entries.cend()) return *it;
    if (base_)
        if (auto it = base_->entries.constFind(name); it != base_->entries.cend()) return *it;
    if (fallback_)
        if (auto it = fallback_->entries.constFind(name); it != fallback_->entries.cend()) return *it;
    return nullptr;
}

// The reference is to the memo, so the next lookup or change may replace it; copy the pointer to
// keep it. The memo's name shares the string's data, which keeps a matching address from belonging
// to a freed string. A null user entry means undefined and is not looked up further.
const MacroPtr &MacroTable::current(const QString &name) const
{
    // Token texts are mostly shared strings: the same data is the same name.
    if (lastValid_ && (name.constData() == lastName_.constData() ? name.size() == lastName_.size() : name == lastName_))
        return lastResult_;
    MacroPtr r;
    if (!user_.isEmpty()) {
        if (auto it = user_.constFind(name); it != user_.cend()) r = *it;
        else r = inherited(name);
    } else {
        r = inherited(name);
    }
    lastName_ = name;
    lastResult_ = std::move(r);
    lastValid_ = true;
    return lastResult_;
}

void MacroTable::setUser(const QString &name, MacroPtr def)
{
    auto it = user_.find(name);
    if (it == user_.end()) {
        user_.insert(name, std::move(def));
        userOrder_.push_back(name);
    } else {
        *it = std::move(def);
    }
}

// A global definition also overwrites the values saved by open groups, or their ends would bring
// the old one back. A local one saves only the first old value in the group: with \a as 1, setting
// 2 and then 3 still restores 1.
void MacroTable::set(const QString &name, MacroPtr def, bool global)
{
    if (global) {
        for (SaveMap &g : groups_) {
            auto it = g.index.constFind(name);
            if (it != g.index.cend()) g.entries[size_t(*it)].macro = def;
        }
    } else if (!groups_.empty()) {
        SaveMap &g = groups_.back();
        if (!g.index.contains(name)) {
            Saved s;
            s.key = name;
            auto u = user_.constFind(name);
            s.macro = u != user_.cend() ? *u : inherited(name);
            g.index.insert(name, int(g.entries.size()));
            g.entries.push_back(std::move(s));
        }
    }
    setUser(name, std::move(def));
    ++generation_;
    lastValid_ = false;
    lastResult_.reset();
}

// A key set to an empty std::any still gives a non-null pointer. The pointer is into the hash, so
// use it before the state changes.
const std::any *MacroTable::state(const QString &key) const
{
    auto it = state_.constFind(key);
    return it == state_.cend() ? nullptr : &*it;
}

void MacroTable::setState(const QString &key, std::any value, bool global)
{
    // The leading null character keeps state keys apart from macro names in the shared save index;
    // endGroup() strips it again.
    const QString saveKey = QChar(0) + key;
    if (global) {
        for (SaveMap &g : groups_) {
            auto it = g.index.constFind(saveKey);
            if (it != g.index.cend()) {
                g.entries[size_t(*it)].value = value;
                // The key now has a value to restore, even if it had none when the group saved it.
                g.entries[size_t(*it)].absent = false;
            }
        }
    } else if (!groups_.empty()) {
        SaveMap &g = groups_.back();
        if (!g.index.contains(saveKey)) {
            Saved s;
            s.key = saveKey;
            s.isState = true;
            auto it = state_.constFind(key);
            if (it == state_.cend()) s.absent = true;
            else s.value = *it;
            g.index.insert(saveKey, int(g.entries.size()));
            g.entries.push_back(std::move(s));
        }
    }
    state_.insert(key, std::move(value));
}

void MacroTable::beginGroup() { groups_.emplace_back(); }

// Without an open group this does nothing. A group that saved nothing leaves the generation and
// the memo as they are. A name that was undefined before the group gets a null user entry rather
// than being removed.
void MacroTable::endGroup()
{
    if (groups_.empty()) return;
    SaveMap g = std::move(groups_.back());
    groups_.pop_back();
    if (g.entries.empty()) return;
    for (Saved &s : g.entries) {
        if (s.isState) {
            const QString key = s.key.mid(1);
            if (s.absent) state_.remove(key);
            else state_.insert(key, std::move(s.value));
        } else {
            setUser(s.key, std::move(s.macro));
        }
    }
    ++generation_;
    lastValid_ = false;
    lastResult_.reset();
}

// Fallback definitions do not count, so this can be false for a name that current() resolves.
bool MacroTable::hasOwn(const QString &name) const
{
    if (auto it = user_.constFind(name); it != user_.cend()) return *it != nullptr;
    if (extension_ && extension_->entries.contains(name)) return true;
    return base_ && base_->entries.contains(name);
}

bool MacroTable::hasUserDefinition(const QString &name) const
{
    auto it = user_.constFind(name);
    return it != user_.cend() && *it;
}

// Names come in order of first definition, and redefining one keeps its place. Those whose entry
// is now null are left out.
QStringList MacroTable::definedNames() const
{
    QStringList out;
    for (const QString &n : userOrder_)
        if (user_.value(n)) out << n;
    return out;
}

} // namespace tesk::latex
