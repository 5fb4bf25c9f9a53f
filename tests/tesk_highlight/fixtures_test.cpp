// Constructs that once coloured the rest of a file wrongly, one small file each under
// tests/fixtures/highlight: after each the code is code again, and no string or comment
// runs on past the lines its construct may take.
#include "helpers.h"
#include "samples.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tesk;

namespace {

struct Fixture {
  const char* file;
  // the grammar of the file and the siblings that share its rules
  std::vector<const char*> grammars;
  // how the string or comment runs that may span lines begin ("" for none)
  std::vector<const char*> multiLine;
  // (piece of the text, scope path that covers all of it; "" for none)
  std::vector<std::pair<const char*, const char*>> expect;
};

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = {
      {"regexp_after_operator.js",
       {"javascript", "typescript", "jsx", "tsx"},
       {},
       {{"/a'b/", "regexp"},
        {"/c\"d/g", "regexp"},
        {"/e'f/i", "regexp"},
        {"/g'h/", "regexp"},
        {"/i\"j/", "regexp"},
        {"/k'l/", "regexp"},
        {"/m'n/", "regexp"},
        {"/o\"p/", "regexp"},
        {"/s'u/", "regexp"},
        {"/^\\/\\//", "regexp"},
        {"4", "number"}}},
      {"apostrophe_in_plain_value.yaml",
       {"yaml"},
       {"|"},
       {{"the driller's log", ""},
        {"it's ready", ""},
        {"8\" at 2", ""},
        {"sort |", ""},
        {"'quoted'", "string"},
        {"echo \"it's\"", "string"},
        {"depth", "property"},
        {"\"on\"", "string"},
        {"42", "number"}}},
      {"parameter_expansion.sh",
       {"bash"},
       {},
       {{"1##*/", "variable > string > variable"},
        {"HOME", "variable > string > variable"},
        {"'a b'", "variable > string"},
        {"--help' for help", "variable > string"}}},
      {"backquotes_in_substitution.sh",
       {"bash"},
       {},
       {{"dirname ", "string > interpolation"},
        {"$0", "string > interpolation > string > variable"},
        {"+%F", "interpolation > string > interpolation > string"},
        {" it's", "interpolation > string"}}},
      {"array_last_index.pl",
       {"perl"},
       {},
       {{"$#arr", "variable"}, {"$self", "variable"}, {"$#$ref", "variable"}, {"$\"", "variable"}, {"', '", "string"}}},
      {"multiline_substitution.pl",
       {"perl"},
       {},
       {{"s/\n    ( it's | \"quoted\" )   # a word\n  /X/gx", "regexp"},
        {"/don't/", "regexp"},
        {"s{ ^ / ( [^/]+ ) }\n          {$1}x", "regexp"}}},
      {"quoted_heredoc_terminator.pl", {"perl"}, {}, {{"the driller's text", "string"}, {"    END", "meta"}}},
      {"directive_comment.c",
       {"c", "cpp", "objectivec"},
       {"/*"},
       {{"// standard input and output", "meta > comment"},
        {"/* the rig's limit */", "meta > comment"},
        {"\"a /* b */\"", "meta"},
        {"// the string holds no comment", "meta > comment"},
        {"/* spans\n    two lines */", "meta > comment"},
        {"// \"checked\"", "meta > comment"},
        {"#endif", "meta"}}},
      {"directive_comment.cs",
       {"csharp"},
       {},
       {{"// debug builds only", "meta > comment"}, {"#region Helpers", "meta"}}},
      {"definition_keywords.sql",
       {"sql"},
       {},
       {{"RETURNS", "keyword"},
        {"SETOF", "keyword"},
        {"LANGUAGE", "keyword"},
        {"VOLATILE", "keyword"},
        {"STRICT", "keyword"},
        {"SECURITY", "keyword"},
        {"DEFINER", "keyword"},
        {"TEMPORARY", "keyword"},
        {"EXECUTE", "keyword"},
        {"PUBLIC", "keyword"}}},
      {"long_words.css", {"css", "scss", "less"}, {"/*"}, {{"color", "property"}, {".tally", "type"}}},
  };
  return all;
}

QString readFixture(const char* file) {
  QFile f(QStringLiteral(KESTROVE_FIXTURES_DIR "/highlight/") + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

bool inStringOrComment(const ScopeTable& scopes, int id) {
  return hl::within(scopes, id, QStringLiteral("string")) || hl::within(scopes, id, QStringLiteral("comment"));
}

// Every run of string or comment tokens that holds a line break begins with one of the
// openers allowed to span lines.
void expectRunsStayOnTheirLines(const HighlightResult& r, const std::vector<const char*>& multiLine) {
  int runStart = -1;
  for (int i = 0, s = 0; i <= r.count; ++i) {
    const bool in = i < r.count && inStringOrComment(*r.scopes, r.scopeIds[size_t(i)]);
    if (in && runStart < 0) runStart = s;
    if (!in && runStart >= 0) {
      const QString run = r.text.mid(runStart, s - runStart);
      const QString body = run.endsWith(u'\n') ? run.chopped(1) : run;
      if (body.contains(u'\n')) {
        bool allowed = false;
        for (const char* opener : multiLine) allowed = allowed || run.startsWith(QString::fromLatin1(opener));
        EXPECT_TRUE(allowed) << "a run over " << body.count(u'\n') + 1 << " lines at line "
                             << r.text.left(runStart).count(u'\n') + 1 << ": " << run.left(80).toStdString();
      }
      runStart = -1;
    }
    if (i < r.count) s = r.ends[size_t(i)];
  }
}

}  // namespace

TEST(HighlightFixtures, CodeAfterEachConstructIsCodeAgain) {
  for (const Fixture& f : fixtures()) {
    const QString text = readFixture(f.file);
    ASSERT_FALSE(text.isEmpty()) << f.file;
    for (const char* name : f.grammars) {
      SCOPED_TRACE(std::string(f.file) + " as " + name);
      bool spent = true;
      const HighlightResult r = hl::scan(hl::registry().resolve(QString::fromLatin1(name)), text, &spent);
      EXPECT_FALSE(spent);
      for (const auto& [piece, path] : f.expect) EXPECT_EQ(hl::path(r, piece), path) << "piece " << piece;
      // the last line is ordinary code: coloured, and nothing of it in a string, comment or regexp
      const int line = r.lineCount() - 2;  // the text ends with a line break
      bool coloured = false;
      r.forEachSegment(line, [&](int start, int end, int id) {
        coloured = coloured || id != 0;
        EXPECT_FALSE(inStringOrComment(*r.scopes, id) || hl::within(*r.scopes, id, QStringLiteral("regexp")))
            << r.text.mid(start, end - start).toStdString() << " is " << r.scopes->path(id).toStdString();
      });
      EXPECT_TRUE(coloured) << "the last line is left uncoloured";
    }
  }
}

TEST(HighlightFixtures, StringsAndCommentsSpanNoMoreLinesThanTheirConstruct) {
  for (const Fixture& f : fixtures()) {
    for (const char* name : f.grammars) {
      SCOPED_TRACE(std::string(f.file) + " as " + name);
      expectRunsStayOnTheirLines(hl::run(name, readFixture(f.file)), f.multiLine);
    }
  }
  // the sample of every grammar holds strings and comments of one line only
  for (const GrammarSample& s : grammarSamples()) {
    SCOPED_TRACE(s.grammar);
    expectRunsStayOnTheirLines(hl::run(s.grammar, QString::fromUtf8(s.text)), {});
  }
}
