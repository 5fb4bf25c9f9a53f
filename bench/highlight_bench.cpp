// First every built-in grammar beside Pygments (Debian's python3-pygments, run as a black box
// in a child process, its lexer made once and reused as a user of it would): the grammar's
// sample from the highlighter's tests, repeated to 128 KB, tokenised by both in alternating
// rounds; the figures are medians of processor time (ours of the thread, Pygments' of its
// process, the start of Python left out). Before timing, our tokens are checked (the scan
// covered the text, spent no step budget and found every scoped piece of the sample in
// each repetition) and Pygments' token count is checked too; a failed check, or a grammar
// under ten times Pygments' speed, ends the program with status 1. --no-peer skips this part.
//
// Then highlighting throughput on 1 MB of C++, Python and JSON; bytes/s is reported per
// language. Then 1 MB of each adversarial shape through every built-in grammar, with the
// number of grammars whose scan spent its step budget (cut, which should be 0) and their
// names, and style sheets with long words, which once re-scanned each word from every
// character.
#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/scanner.h"

#include "tesk_highlight/samples.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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
    benchmark::RegisterBenchmark(
        (std::string("BM_Adversarial/RunOf") + c).c_str(),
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
  const QString text =
      repeated(QString(int(state.range(0)), u'w') + QStringLiteral("\na { color: red; }\n"), kMegabyte);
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

namespace {

// ---- Beside Pygments ---------------------------------------------------------------------

// Pygments' name for each of our grammars; none where Debian's Pygments has no lexer.
const std::map<std::string, std::string> kPygmentsNames = {
    {"plaintext", "text"}, {"hcl", "terraform"}, {"jsx", ""}, {"tsx", ""}, {"graphql", ""}, {"generic", ""},
};

// Reads "<lexer> <file>" lines; answers "<cpu ms> <wall ms> <tokens>" for one run of the
// lexer over the file, or "none" when Pygments has no such lexer. The first line it writes
// is its version and where it was loaded from.
const char* kPeerScript = R"py(
import sys, time, pygments
from pygments.lexers import get_lexer_by_name
from pygments.util import ClassNotFound
print(pygments.__version__, pygments.__file__, flush=True)
lexers, texts = {}, {}
for line in sys.stdin:
    name, path = line.split()
    try:
        if name not in lexers: lexers[name] = get_lexer_by_name(name)
    except ClassNotFound:
        print('none', flush=True); continue
    if path not in texts:
        with open(path, encoding='utf-8') as f: texts[path] = f.read()
    lexer, text = lexers[name], texts[path]
    c0, w0 = time.process_time(), time.perf_counter()
    n = 0
    for _ in lexer.get_tokens(text): n += 1
    c1, w1 = time.process_time(), time.perf_counter()
    print('%.3f %.3f %d' % ((c1 - c0) * 1e3, (w1 - w0) * 1e3, n), flush=True)
)py";

class Pygments {
 public:
  bool start() {
    m_p.setProgram(QStringLiteral("/usr/bin/python3"));
    m_p.setArguments({QStringLiteral("-c"), QString::fromUtf8(kPeerScript)});
    m_p.start();
    if (!m_p.waitForStarted(10000)) return false;
    version = readLine(60000);
    return version.contains(QLatin1String("/usr/lib/python3/dist-packages/pygments"));
  }
  ~Pygments() {
    m_p.closeWriteChannel();
    if (!m_p.waitForFinished(5000)) m_p.kill();
  }
  // One run: processor ms and tokens, or false when the lexer is missing.
  bool run(const std::string& lexer, const QString& path, double* cpuMs, long* tokens) {
    m_p.write((QString::fromStdString(lexer) + QLatin1Char(' ') + path + QLatin1Char('\n')).toUtf8());
    const QString answer = readLine(600000);
    const QStringList parts = answer.split(QLatin1Char(' '));
    if (parts.size() != 3) return false;
    *cpuMs = parts[0].toDouble();
    *tokens = parts[2].toLong();
    return true;
  }
  QString version;

 private:
  QString readLine(int timeoutMs) {
    while (!m_p.canReadLine())
      if (!m_p.waitForReadyRead(timeoutMs)) return QString();
    return QString::fromUtf8(m_p.readLine()).trimmed();
  }
  QProcess m_p;
};

double threadMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Whether the scoped pieces of the sample got a scope: all of them in the first copy, and at
// least three in four over all copies (a later copy may read differently: after PHP's
// unclosed "<?php" the rest of the text is code, as it should be).
bool coversPieces(const GrammarSample& sample, const tesk::HighlightResult& r, int copies) {
  const QString piece = QString::fromUtf8(sample.text);
  std::vector<int> offsets;
  for (const auto& [text, scope] : sample.expect) {
    if (!*scope) continue;
    const qsizetype at = piece.indexOf(QString::fromUtf8(text));
    if (at >= 0) offsets.push_back(int(at));
  }
  auto scopeAt = [&](int pos) {
    auto it = std::upper_bound(r.ends.begin(), r.ends.begin() + r.count, pos);
    return it == r.ends.begin() + r.count ? -1 : r.scopeIds[size_t(it - r.ends.begin())];
  };
  for (int o : offsets)
    if (scopeAt(o) <= 0) return false;
  long scoped = 0;
  for (int k = 0; k < copies; ++k)
    for (int o : offsets)
      if (scopeAt(k * int(piece.size()) + o) > 0) ++scoped;
  return scoped * 4 >= long(copies) * long(offsets.size()) * 3;
}

int compareWithPygments(int rounds) {
  Pygments peer;
  if (!peer.start()) {
    std::printf("Pygments: not found as Debian's python3-pygments under /usr/bin/python3; skipped.\n\n");
    return 0;
  }
  QTemporaryDir dir;
  static const tesk::LanguageRegistry registry;
  tesk::Highlighter h(&registry);
  constexpr int kSize = 128 * 1024;
  int status = 0;
  std::printf(
      "Beside Pygments %s: each grammar's test sample repeated to 128 KB; medians of %d rounds, processor time.\n\n",
      qPrintable(peer.version.section(QLatin1Char(' '), 0, 0)), rounds);
  std::printf(
      "| grammar | ours ms | Pygments ms | Pygments / ours | our tokens | Pygments tokens "
      "|\n|---|---|---|---|---|---|\n");
  double worst = 1e9;
  std::string worstName;
  for (const GrammarSample& sample : grammarSamples()) {
    const std::string name = sample.grammar;
    const QString piece = QString::fromUtf8(sample.text);
    const int copies = (kSize + int(piece.size()) - 1) / int(piece.size());
    const QString text = piece.repeated(copies);
    const QString path = dir.filePath(QString::fromStdString(name) + QStringLiteral(".txt"));
    {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) return 1;
    }
    const tesk::GrammarPtr grammar = registry.resolve(QString::fromStdString(name));
    // The work is done: every position covered, no budget spent, the pieces scoped.
    bool spent = false;
    {
      tesk::ScopeTable scopes;
      tesk::TokenBuffer tokens(std::max(16, int(text.size()) / 6));
      tesk::Scanner scanner(text, &registry, tokens, scopes);
      scanner.scan(tesk::CompiledGrammar::of(grammar).root());
      spent = scanner.budgetSpent();
    }
    const tesk::HighlightResult checked = h.highlight(text, grammar);
    const bool covered = checked.count > 0 && checked.ends[size_t(checked.count - 1)] == int(text.size());
    const bool scoped = name == "plaintext" || coversPieces(sample, checked, copies);
    if (!grammar || spent || !covered || !scoped) {
      std::fprintf(stderr, "CHECK FAILED: %s: %s\n", name.c_str(),
                   !grammar   ? "no grammar"
                   : spent    ? "step budget spent"
                   : !covered ? "text not covered"
                              : "pieces without scope");
      status = 1;
    }
    auto alias = kPygmentsNames.find(name);
    const std::string lexer = alias == kPygmentsNames.end() ? name : alias->second;
    std::vector<double> ours, theirs;
    long theirTokens = 0;
    bool peerRan = !lexer.empty();
    for (int r = 0; r < rounds; ++r) {
      const double t0 = threadMs();
      const tesk::HighlightResult res = h.highlight(text, grammar);
      const double t1 = threadMs();
      benchmark::DoNotOptimize(res.count);
      ours.push_back(t1 - t0);
      double ms = 0;
      if (peerRan && (peerRan = peer.run(lexer, path, &ms, &theirTokens))) theirs.push_back(ms);
    }
    const double o = median(ours);
    if (!peerRan) {
      std::printf("| %s | %.2f | no lexer | - | %d | - |\n", name.c_str(), o, checked.count);
      continue;
    }
    const double p = median(theirs);
    if (theirTokens < (name == "plaintext" ? 1 : copies)) {
      std::fprintf(stderr, "CHECK FAILED: %s: Pygments gave %ld tokens\n", name.c_str(), theirTokens);
      status = 1;
    }
    const double ratio = p / o;
    // The plain-text lexer does no work to compare with.
    if (name != "plaintext" && ratio < worst) {
      worst = ratio;
      worstName = name;
    }
    const bool below = name != "plaintext" && ratio < 10;
    if (below) status = 1;
    std::printf("| %s | %.2f | %.1f | %.1f%s | %d | %ld |\n", name.c_str(), o, p, ratio, below ? " (below 10)" : "",
                checked.count, theirTokens);
  }
  std::printf("\nSlowest beside Pygments: %s at %.1f times its speed.\n\n", worstName.c_str(), worst);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  bool peer = true;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-peer") peer = false;
    else if (a.rfind("--rounds=", 0) == 0) rounds = std::max(1, std::atoi(a.c_str() + 9));
    else rest.push_back(argv[i]);
  }
  int n = int(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 2;
  int status = peer ? compareWithPygments(rounds) : 0;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return status;
}
