#include "tesk_latex/parse.h"

#include "tesk_latex/parser/parser.h"

namespace tesk::latex {

ParseResult parseLatex(const QString &text, const ParseOptions &options)
{
    LatexParser parser(text, options);
    return parser.parse();
}

} // namespace tesk::latex
