#pragma once
// Helpers of the math layout tests: a text shaper with fixed metrics, so every box number
// is exact, and short ways to lay a formula out.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/layout/engine.h"
#include "tesk_latex/parse.h"
#include "tex_test_util.h"

#include <QHash>
#include <QString>

#include <memory>

namespace tesk::latex::test {

// Every UTF-16 unit is 0.5 em wide (0.6 in bold); ascent 0.7, descent 0.2. Counts requests.
class FixedShaper final : public TextShaper {
public:
    ShapedText shape(const QString &text, const TextFont &font) override
    {
        ++calls;
        lastFont = font;
        return {text.size() * (font.bold ? 0.6 : 0.5), 0.7, 0.2, true};
    }
    int calls = 0;
    TextFont lastFont;
};

struct Laid {
    std::shared_ptr<const ParseResult> result;
    std::shared_ptr<PreparedFormula> prepared;
    std::shared_ptr<const MathLayout> layout;
    std::shared_ptr<FixedShaper> shaper;
    const Box &box() const { return layout->box; }
};

inline Laid layOut(const QString &tex, bool display = true, LayoutOptions options = {},
    const ParseOptions &parse = ParseOptions::mathView())
{
    Laid l;
    l.result = std::make_shared<const ParseResult>(parseLatex(tex, parse));
    options.displayMode = display;
    l.shaper = std::make_shared<FixedShaper>();
    l.prepared = prepareFormula(l.result, options, l.shaper);
    l.layout = l.prepared->layoutAt();
    return l;
}

// A hand-made tree laid out as a formula, through the same entry: for nodes that no input
// writes (the parser drops \class from untrusted input) or that pin one case of a builder.
// The spans point into `source`.
inline Laid layOutNodes(
    const NodeList &nodes, bool display = true, LayoutOptions options = {}, const QString &source = QString())
{
    Laid l;
    l.result = std::make_shared<const ParseResult>(std::make_shared<const SourceText>(source),
        std::make_shared<const RowNode>(SourceSpan(0, int(source.size())), nodes), std::vector<Diagnostic>{});
    options.displayMode = display;
    l.shaper = std::make_shared<FixedShaper>();
    l.prepared = prepareFormula(l.result, options, l.shaper);
    l.layout = l.prepared->layoutAt();
    return l;
}

} // namespace tesk::latex::test
