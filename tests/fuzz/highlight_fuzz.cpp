// The highlighter: five grammars over any text, whole and as a code block that grows piece
// by piece, which must colour every character as a whole highlight of the same text does.

#include "fuzz_support.h"
#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/registry.h"

#include <vector>

using namespace tesk;

namespace {

const LanguageRegistry& registry() {
  static const LanguageRegistry r;
  return r;
}

// Each character's scope path, so highlights with different scope tables compare.
std::vector<QString> pathsOf(const HighlightResult& r) {
  std::vector<QString> out;
  for (int i = 0, s = 0; i < r.count; s = r.ends[size_t(i)], ++i)
    for (int c = s; c < r.ends[size_t(i)]; ++c) out.push_back(r.scopes->path(r.scopeIds[size_t(i)]));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 32 * 1024) return 0;
  static const char* const languages[] = {"python", "cpp", "html", "javascript", "sql"};
  const GrammarPtr grammar = registry().resolve(QString::fromLatin1(languages[data[0] % 5]));
  fuzz::check(grammar != nullptr, "a grammar is missing");
  const QByteArrayView b = fuzz::bytes(data + 1, size - 1);
  const QString text = fuzz::text(b);
  const Highlighter highlighter(&registry());
  const HighlightResult whole = highlighter.highlight(text, grammar);
  fuzz::check(whole.count == 0 || whole.ends[size_t(whole.count - 1)] == text.size(), "tokens do not cover the text");

  const QString code = text.left(4096);
  GrowingHighlight growing(&registry(), grammar);
  fuzz::Pieces pieces(b);
  for (qsizetype at = 0; at < code.size();) {
    at = std::min(code.size(), at + pieces.next(40));
    const QString prefix = code.left(at);
    growing.update(prefix, at > 0 && growing.text().size() > 0);
    fuzz::check(pathsOf(growing.result()) == pathsOf(highlighter.highlight(prefix, grammar)),
                "a growing highlight differs from a whole one");
  }
  return 0;
}
