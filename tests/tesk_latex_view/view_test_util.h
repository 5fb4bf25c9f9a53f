#pragma once
// Helpers of the math view tests: formulas laid out through the view's caches with the real
// shaper, and a render object set up for them.
#include "tesk_latex/parse.h"
#include "tesk_latex_view/math_cache.h"
#include "tesk_latex_view/painter.h"
#include "tesk_latex_view/render_math.h"

#include <memory>

namespace tesk::latex::view::test {

struct Shown {
    std::shared_ptr<const ParseResult> result;
    std::shared_ptr<const MathLayout> layout;
    std::unique_ptr<RenderMath> render;
};

inline Shown show(const QString &tex, double fontSize = 20, QSizeF room = QSizeF(1e6, 1e6))
{
    Shown s;
    s.result = MathCache::parse(tex, ParseOptions::mathView());
    LayoutOptions o;
    o.displayMode = true;
    s.layout = MathCache::prepared(s.result, o, MathTextFonts::defaults())->layoutAt();
    s.render = std::make_unique<RenderMath>();
    s.render->setMathLayout(s.layout);
    s.render->setResult(s.result);
    s.render->setFontSize(fontSize);
    s.render->setPainter(MathCache::painterFor(MathTextFonts::defaults()));
    s.render->performLayout(room);
    return s;
}

} // namespace tesk::latex::view::test
