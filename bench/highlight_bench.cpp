// Highlighting throughput on 1 MB of C++, Python and JSON; bytes/s is reported per language.
// Then 1 MB of each adversarial shape through every built-in grammar, with the number of
// grammars whose scan spent its step budget (cut, which should be 0) and their names, and
// style sheets with long words, which once re-scanned each word from every character.
#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/scanner.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char* kCpp = R"(#include <vector>
// Sums the values that pass the filter.
template <typename T>
class Accumulator {
 public:
  explicit Accumulator(int limit) : _limit(limit) {}
  /* Adds one value; returns false when full. */
  bool add(const T& value) {
    if (_values.size() >= static_cast<size_t>(_limit)) return false;
    _values.push_back(value * 2.5e-3 + 0x1F);
    return true;
  }
 private:
  std::vector<T> _values;
  int _limit = 42;
  const char* _name = "accumulator \"main\"\n";
};
)";

const char* kPython = R"(import os
from typing import List

@dataclass
class Record(Base):
    """A stored record."""
    name: str = 'default'

    def total(self, values: List[float]) -> float:
        # add the values up
        result = 0.0
        for v in values:
            if v > 1_000 and not self.skip(v):
                result += v * 0x10
        return f"{self.name}: {result!r:>10}"
)";

const char* kJson = R"({
  "name": "kestrove",
  "version": 3,
  "ratio": -1.25e-3,
  "enabled": true,
  "tags": ["rig", "mud", "tally"],
  "nested": {"a": null, "b": [1, 2, 3], "escaped": "line\nbreak \u00e9"}
},
)";

QString megabyteOf(const char* sample) {
  const QString piece = QString::fromUtf8(sample);
  QString text;
  text.reserve((1 << 20) + piece.size());
  while (text.size() < (1 << 20)) text += piece;
  return text;
}

void highlight(benchmark::State& state, const char* language, const char* sample) {
  static const tesk::LanguageRegistry registry;
  const tesk::GrammarPtr grammar = registry.resolve(QString::fromLatin1(language));
  const QString text = megabyteOf(sample);
  const int64_t bytes = text.toUtf8().size();  // the size of the source as a file
  tesk::Highlighter h(&registry);
  for (auto _ : state) {
    tesk::HighlightResult r = h.highlight(text, grammar);
    benchmark::DoNotOptimize(r.count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

QString repeated(const QString& piece, int length) {
  QString text;
  text.reserve(length + piece.size());
  while (text.size() < length) text += piece;
  text.truncate(length);
  return text;
}

// Scans as Highlighter::highlight does; true when the scan spent its step budget.
bool scanSpends(const tesk::LanguageRegistry& registry, const tesk::GrammarPtr& grammar, const QString& text) {
  tesk::ScopeTable scopes;
  tesk::TokenBuffer tokens(std::max(16, int(text.size()) / 6));
  tesk::Scanner scanner(text, &registry, tokens, scopes);
  scanner.scan(tesk::CompiledGrammar::of(grammar).root());
  benchmark::DoNotOptimize(tokens.count);
  return scanner.budgetSpent();
}

constexpr int kMegabyte = 1 << 20;
const QString kFiller = QStringLiteral("word other 12 x\n");

using ShapeText = std::function<QString(const tesk::Grammar&)>;

void adversarial(benchmark::State& state, const ShapeText& shape) {
  static const tesk::LanguageRegistry registry;
  std::vector<std::pair<tesk::GrammarPtr, QString>> inputs;
  int64_t bytes = 0;
  for (const tesk::GrammarPtr& g : tesk::builtinGrammars()) {
    QString text = shape(*g);
    if (text.isEmpty()) continue;
    bytes += text.size();
    inputs.emplace_back(g, std::move(text));
  }
  int cut = 0;
  std::string names;
  for (auto _ : state) {
    cut = 0;
    names.clear();
    for (const auto& [g, text] : inputs) {
      if (!scanSpends(registry, g, text)) continue;
      ++cut;
      names += (names.empty() ? "cut: " : " ") + g->name.toStdString();
    }
  }
  state.counters["grammars"] = double(inputs.size());
  state.counters["cut"] = cut;
  state.SetLabel(names);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void registerAdversarial() {
  const std::vector<std::pair<std::string, ShapeText>> shapes = {
      {"OneLongWord", [](const tesk::Grammar&) { return repeated(QStringLiteral("ab-c_d9"), kMegabyte); }},
      {"WordsOf2000", [](const tesk::Grammar&) { return repeated(QString(1999, u'w') + u' ', kMegabyte); }},
      {"Parentheses", [](const tesk::Grammar&) { return QString(kMegabyte / 2, u'(') + QString(kMegabyte / 2, u')'); }},
      {"MixedBrackets",
       [](const tesk::Grammar&) {
         return repeated(QStringLiteral("([{<"), kMegabyte / 2) + repeated(QStringLiteral(">}])"), kMegabyte / 2);
       }},
      {"UnterminatedStrings",
       [](const tesk::Grammar& g) {
         QString text;
         for (QChar q : g.editing.quotes) text += q + repeated(kFiller, kMegabyte / 4);
         return text;
       }},
      {"OpenQuoteOnEveryLine",
       [](const tesk::Grammar& g) {
         QString text;
         for (QChar q : g.editing.quotes) text += repeated(q + kFiller, kMegabyte / 4);
         return text;
       }},
      {"UnterminatedBlockComment",
       [](const tesk::Grammar& g) {
         return g.editing.blockComment ? g.editing.blockComment->first + repeated(kFiller, kMegabyte) : QString();
       }},
      {"LineComments",
       [](const tesk::Grammar& g) {
         return g.editing.lineComment ? repeated(*g.editing.lineComment + kFiller, kMegabyte) : QString();
       }},
  };
  for (const auto& [name, shape] : shapes)
    benchmark::RegisterBenchmark(("BM_Adversarial/" + name).c_str(),
                                 [shape](benchmark::State& s) { adversarial(s, shape); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  for (char c : std::string("!#$%&*+,-./:;<=>?@\\^_|~")) {
    benchmark::RegisterBenchmark((std::string("BM_Adversarial/RunOf") + c).c_str(),
                                 [c](benchmark::State& s) {
                                   adversarial(s, [c](const tesk::Grammar&) { return QString(kMegabyte, QChar::fromLatin1(c)); });
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
}

// 1 MB of a style sheet in which each rule follows a word of the given length.
void BM_StyleSheetLongWords(benchmark::State& state, const char* language) {
  static const tesk::LanguageRegistry registry;
  const tesk::GrammarPtr grammar = registry.resolve(QString::fromLatin1(language));
  const QString text = repeated(QString(int(state.range(0)), u'w') + QStringLiteral("\na { color: red; }\n"), kMegabyte);
  bool spent = false;
  for (auto _ : state) spent = scanSpends(registry, grammar, text);
  state.counters["cut"] = spent ? 1 : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

const bool kRegistered = (registerAdversarial(), true);

void BM_HighlightCpp(benchmark::State& s) { highlight(s, "cpp", kCpp); }
void BM_HighlightPython(benchmark::State& s) { highlight(s, "python", kPython); }
void BM_HighlightJson(benchmark::State& s) { highlight(s, "json", kJson); }

}  // namespace

BENCHMARK(BM_HighlightCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightPython)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightJson)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StyleSheetLongWords, css, "css")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StyleSheetLongWords, scss, "scss")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StyleSheetLongWords, less, "less")->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
