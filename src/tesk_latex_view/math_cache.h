#pragma once
// The process-wide caches of the math views: 256 parse results by (source, options) and 256
// prepared formulas by (parse result, layout options, text fonts), least recently used out
// first. A key holds what it names (the parse result by shared ownership), so an entry can
// never be matched by a later result that happens to reuse a freed address.
#include "tesk_latex/ast/result.h"
#include "tesk_latex/layout/engine.h"
#include "tesk_latex_view/text_fonts.h"

#include <functional>
#include <memory>

namespace tesk::latex::view {

class MathPainter;
class ParagraphTextShaper;

class MathCache {
public:
    static constexpr int capacity = 256;

    static std::shared_ptr<const ParseResult> parse(const QString &source, const ParseOptions &options);
    static std::shared_ptr<PreparedFormula> prepared(
        const std::shared_ptr<const ParseResult> &result, const LayoutOptions &options, const MathTextFonts &fonts);
    static int parseCount();
    static int preparedCount();
    static void clear();

    // One shaper and one painter per set of text fonts, for the life of the process.
    static std::shared_ptr<ParagraphTextShaper> shaperFor(const MathTextFonts &fonts);
    static std::shared_ptr<MathPainter> painterFor(const MathTextFonts &fonts);
};

} // namespace tesk::latex::view
