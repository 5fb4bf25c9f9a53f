#include "tesk_latex_view/math_cache.h"

#include "tesk_latex/parse.h"
#include "tesk_latex_view/painter.h"
#include "tesk_latex_view/paragraph_shaper.h"

#include <QHash>

#include <list>
#include <unordered_map>

namespace tesk::latex::view {

namespace {

// An insertion-ordered map used as a recency list: a hit moves to the back, the front goes
// first when the map is full.
template <class Key, class Value, class Hash> class Lru {
public:
    Value get(const Key &key, const std::function<Value()> &make)
    {
        if (auto it = index_.find(key); it != index_.end()) {
            order_.splice(order_.end(), order_, it->second);
            return it->second->second;
        }
        Value v = make();
        order_.emplace_back(key, v);
        index_.emplace(key, std::prev(order_.end()));
        while (int(order_.size()) > MathCache::capacity) {
            index_.erase(order_.front().first);
            order_.pop_front();
        }
        return v;
    }
    int size() const { return int(order_.size()); }
    void clear()
    {
        index_.clear();
        order_.clear();
    }

private:
    std::list<std::pair<Key, Value>> order_;
    std::unordered_map<Key, typename std::list<std::pair<Key, Value>>::iterator, Hash> index_;
};

struct ParseKey {
    QString source;
    ParseOptions options;
    bool operator==(const ParseKey &o) const { return source == o.source && options == o.options; }
};
struct ParseKeyHash {
    size_t operator()(const ParseKey &k) const { return qHashMulti(0, k.source, k.options); }
};

struct LayoutKey {
    std::shared_ptr<const ParseResult> result; // owned: its address stays its own
    LayoutOptions options;
    MathTextFonts fonts;
    bool operator==(const LayoutKey &o) const { return result == o.result && options == o.options && fonts == o.fonts; }
};
struct LayoutKeyHash {
    size_t operator()(const LayoutKey &k) const { return qHashMulti(0, quintptr(k.result.get()), k.options, k.fonts); }
};

Lru<ParseKey, std::shared_ptr<const ParseResult>, ParseKeyHash> &parses()
{
    static Lru<ParseKey, std::shared_ptr<const ParseResult>, ParseKeyHash> m;
    return m;
}
Lru<LayoutKey, std::shared_ptr<PreparedFormula>, LayoutKeyHash> &layouts()
{
    static Lru<LayoutKey, std::shared_ptr<PreparedFormula>, LayoutKeyHash> m;
    return m;
}

} // namespace

std::shared_ptr<const ParseResult> MathCache::parse(const QString &source, const ParseOptions &options)
{
    return parses().get(
        {source, options}, [&] { return std::make_shared<const ParseResult>(parseLatex(source, options)); });
}

std::shared_ptr<PreparedFormula> MathCache::prepared(
    const std::shared_ptr<const ParseResult> &result, const LayoutOptions &options, const MathTextFonts &fonts)
{
    return layouts().get({result, options, fonts}, [&] { return prepareFormula(result, options, shaperFor(fonts)); });
}

int MathCache::parseCount() { return parses().size(); }
int MathCache::preparedCount() { return layouts().size(); }

void MathCache::clear()
{
    parses().clear();
    layouts().clear();
}

std::shared_ptr<ParagraphTextShaper> MathCache::shaperFor(const MathTextFonts &fonts)
{
    static QHash<MathTextFonts, std::shared_ptr<ParagraphTextShaper>> shapers;
    auto &s = shapers[fonts];
    if (!s) s = std::make_shared<ParagraphTextShaper>(fonts);
    return s;
}

std::shared_ptr<MathPainter> MathCache::painterFor(const MathTextFonts &fonts)
{
    static QHash<MathTextFonts, std::shared_ptr<MathPainter>> painters;
    auto &p = painters[fonts];
    if (!p) p = std::make_shared<MathPainter>(shaperFor(fonts));
    return p;
}

} // namespace tesk::latex::view
