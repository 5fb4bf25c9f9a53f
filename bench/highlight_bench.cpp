// Highlighting throughput on 1 MB of C++, Python and JSON; bytes/s is reported per language.
#include "tesk_highlight/highlighter.h"

#include <benchmark/benchmark.h>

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

void BM_HighlightCpp(benchmark::State& s) { highlight(s, "cpp", kCpp); }
void BM_HighlightPython(benchmark::State& s) { highlight(s, "python", kPython); }
void BM_HighlightJson(benchmark::State& s) { highlight(s, "json", kJson); }

}  // namespace

BENCHMARK(BM_HighlightCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightPython)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightJson)->Unit(benchmark::kMillisecond);
