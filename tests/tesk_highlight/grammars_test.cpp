// Every built-in grammar colours its own sample as expected and survives any text.
#include "samples.h"

#include "tesk_highlight/highlighter.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include "support/processor_time.h"

using namespace tesk;

namespace {

const LanguageRegistry& registry() {
  static const LanguageRegistry r;
  return r;
}

// The innermost scope name of the piece when all of it carries one scope, else "<mixed>".
QString scopeOfPiece(const HighlightResult& r, int start, int length) {
  int id = -2;
  for (int i = 0, s = 0; i < r.count; s = r.ends[size_t(i)], ++i) {
    const int e = r.ends[size_t(i)];
    if (e <= start || s >= start + length) continue;
    if (id != -2 && id != r.scopeIds[size_t(i)]) return QStringLiteral("<mixed>");
    id = r.scopeIds[size_t(i)];
  }
  return id < 0 ? QStringLiteral("<none>") : r.scopes->name(id);
}

QString dump(const HighlightResult& r) {
  QString out;
  for (int i = 0, s = 0; i < r.count; s = r.ends[size_t(i)], ++i)
    out += QStringLiteral("[") + r.text.mid(s, r.ends[size_t(i)] - s) + QStringLiteral("|") +
           r.scopes->path(r.scopeIds[size_t(i)]) + QStringLiteral("]");
  return out;
}

void checkInvariants(const HighlightResult& r) {
  int prevEnd = 0, prevScope = -1;
  for (int i = 0; i < r.count; ++i) {
    ASSERT_GT(r.ends[size_t(i)], prevEnd);
    ASSERT_NE(r.scopeIds[size_t(i)], prevScope);
    prevEnd = r.ends[size_t(i)];
    prevScope = r.scopeIds[size_t(i)];
  }
  if (!r.text.isEmpty()) {
    ASSERT_EQ(prevEnd, r.text.size());
  }
}

}  // namespace

TEST(BuiltinGrammars, EveryGrammarHasASample) {
  EXPECT_EQ(builtinGrammars().size(), 57u);
  for (const GrammarPtr& g : builtinGrammars()) {
    bool found = false;
    for (const auto& s : grammarSamples()) found = found || g->name == QLatin1String(s.grammar);
    EXPECT_TRUE(found) << g->name.toStdString();
  }
}

TEST(BuiltinGrammars, SamplesGetTheExpectedScopes) {
  Highlighter h(&registry());
  for (const auto& s : grammarSamples()) {
    SCOPED_TRACE(s.grammar);
    const GrammarPtr g = registry().resolve(QString::fromLatin1(s.grammar));
    ASSERT_TRUE(g);
    const QString text = QString::fromUtf8(s.text);
    const HighlightResult r = h.highlight(text, g);
    checkInvariants(r);
    for (const auto& [piece, scope] : s.expect) {
      const QString p = QString::fromUtf8(piece);
      const int at = text.indexOf(p);
      ASSERT_GE(at, 0) << piece;
      EXPECT_EQ(scopeOfPiece(r, at, int(p.size())).toStdString(), std::string(*scope ? scope : ""))
          << "piece " << piece << "\n"
          << dump(r).toStdString();
    }
  }
}

TEST(BuiltinGrammars, AnyTextHighlightsWithoutThrowingOrHanging) {
  Highlighter h(&registry());
  QRandomGenerator rng(12345);
  const QString alphabet = QStringLiteral("abcXYZ019_ \t\n\r\"'`$#@%&*(){}[]<>/\\|.,;:-+=!?~^\u00e9\u2028\u4e2d");
  std::vector<QString> texts;
  for (int n = 0; n < 6; ++n) {
    QString t;
    for (int i = 0; i < 600; ++i) t += alphabet[int(rng.bounded(alphabet.size()))];
    texts.push_back(t);
  }
  texts.push_back(QString(3000, u'('));
  texts.push_back(QString(2000, u'"') + QString(2000, u'\\'));
  for (const auto& s : grammarSamples()) texts.push_back(QString::fromUtf8(s.text));
  testsupport::CpuTimer timer;
  timer.start();
  for (const GrammarPtr& g : registry().all()) {
    SCOPED_TRACE(g->name.toStdString());
    for (const QString& t : texts) {
      HighlightResult r;
      ASSERT_NO_THROW(r = h.highlight(t, g));
      checkInvariants(r);
      // the same text and grammar give the same scopes
      const HighlightResult again = h.highlight(t, g);
      ASSERT_EQ(again.count, r.count);
      for (int i = 0; i < r.count; ++i) ASSERT_EQ(again.ends[size_t(i)], r.ends[size_t(i)]);
    }
  }
  EXPECT_LT(timer.elapsed(), 60000);  // generous: a hang would take far longer
}

TEST(BuiltinGrammars, LongLinesDoNotOverflowOrStall) {
  Highlighter h(&registry());
  QString line;
  while (line.size() < 100000) line += QStringLiteral("x = \"a\\\"b\" + 'c' /* d */ (e[f]) {g} <h i=\"j\"> 0x1F; ");
  const QString unterminated = QStringLiteral("\"") + QString(100000, u'a');
  for (const char* name : {"cpp", "python", "json", "markdown", "html", "ruby", "perl", "bash", "sql"}) {
    SCOPED_TRACE(name);
    const GrammarPtr g = registry().resolve(QString::fromLatin1(name));
    HighlightResult r = h.highlight(line, g);
    checkInvariants(r);
    HighlightResult u = h.highlight(unterminated, g);
    checkInvariants(u);
  }
}
