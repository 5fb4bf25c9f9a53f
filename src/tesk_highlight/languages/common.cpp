#include "tesk_highlight/languages/languages.h"
#include "tesk_highlight/registry.h"

namespace tesk::languages {

QStringList words(const char* s) { return QString::fromUtf8(s).split(u' ', Qt::SkipEmptyParts); }

EditingSyntax editing(const char* line, const char* blockBegin, const char* blockEnd, const char* quotes) {
  EditingSyntax e;
  if (line) e.lineComment = S(line);
  if (blockBegin) e.blockComment = std::make_pair(S(blockBegin), S(blockEnd));
  e.quotes = S(quotes);
  return e;
}

GrammarPtr keep(Grammar g) {
  // Deliberately never freed: grammars and their compiled forms live for the process.
  auto* holder = new GrammarPtr(std::make_shared<Grammar>(std::move(g)));
  return *holder;
}

}  // namespace tesk::languages

namespace tesk {

const std::vector<GrammarPtr>& builtinGrammars() {
  static const std::vector<GrammarPtr>* all = [] {
    auto* v = new std::vector<GrammarPtr>();
#define TESK_ADD(name) v->push_back(languages::name());
    TESK_LANGUAGES(TESK_ADD)
#undef TESK_ADD
    return v;
  }();
  return *all;
}

}  // namespace tesk
