// Block-rule expansions and the script grammars whose rule sets are fixed in full.
#include "helpers.h"

#include <gtest/gtest.h>

using namespace tesk;
using namespace tesk::build;

namespace {

HighlightResult runRules(Rules rules, const QString& text) {
  auto g = std::make_shared<Grammar>();
  g->name = QStringLiteral("test");
  g->rules = std::move(rules);
  Highlighter h(nullptr);
  return h.highlight(text, g);
}

}  // namespace

TEST(BlockRules, LineComment) {
  RulePtr spaced = lineComment(QStringLiteral("#"), QStringLiteral("comment"), true);
  EXPECT_EQ(hl::path(runRules({spaced}, QStringLiteral("a #b")), "#b"), "comment");
  EXPECT_EQ(hl::path(runRules({spaced}, QStringLiteral("a#b")), "a#b"), "");
}

TEST(BlockRules, QuotedStrings) {
  RulePtr doubled = quoted({.quote = QStringLiteral("'"), .doubled = true});
  HighlightResult d = runRules({doubled}, QStringLiteral("x 'it''s' y"));
  EXPECT_EQ(hl::path(d, "''"), "string > string.escape");
  EXPECT_EQ(hl::path(d, "s'"), "string");
  EXPECT_EQ(hl::path(d, " y"), "");
  HighlightResult open = runRules({doubled}, QStringLiteral("'open\nnext"));
  EXPECT_EQ(hl::path(open, "next"), "");
  RulePtr triple = quoted({.quote = QStringLiteral("\"\"\""), .multiline = true, .noTrailingQuote = true});
  HighlightResult t = runRules({triple}, QStringLiteral("\"\"\"a\"\"\"\" b"));
  EXPECT_EQ(hl::path(t, "\"\"\"a\"\"\"\""), "string");
  EXPECT_EQ(hl::path(t, " b"), "");
  RulePtr escaped = quoted({.quote = QStringLiteral("\""), .escape = QStringLiteral("\\")});
  EXPECT_EQ(hl::path(runRules({escaped}, QStringLiteral("\"a\\\"b\" c")), "\\\""), "string > string.escape");
}

TEST(BlockRules, Numbers) {
  RulePtr n = numbers({.hex = true, .separator = QStringLiteral("_")});
  HighlightResult r = runRules({n}, QStringLiteral("0xFF_FF 1_000.5e-3 1_ x1"));
  EXPECT_EQ(hl::path(r, "0xFF_FF"), "number");
  EXPECT_EQ(hl::path(r, "1_000.5e-3"), "number");
  EXPECT_EQ(hl::path(r, "1_ "), "");
  EXPECT_EQ(hl::path(r, "x1"), "");
}

TEST(BlockRules, NestedBlockComment) {
  RulePtr c = blockComment(QStringLiteral("/*"), QStringLiteral("*/"), true);
  HighlightResult r = runRules({c}, QStringLiteral("/* a /* b */ c */ d"));
  EXPECT_EQ(hl::path(r, "/* a /* b */ c */"), "comment");
  EXPECT_EQ(hl::path(r, " d"), "");
  HighlightResult flat =
      runRules({blockComment(QStringLiteral("/*"), QStringLiteral("*/"))}, QStringLiteral("/* a /* b */ c */"));
  EXPECT_EQ(hl::path(flat, " c "), "");
}

TEST(BlockRules, OperatorsPreprocessorAnnotationInterpolation) {
  HighlightResult r = runRules(
      {preprocessor(), annotation(), operators(QStringLiteral("+-^]")),
       quoted({.quote = QStringLiteral("\""),
               .rules = {interpolation(QStringLiteral("#{"), QStringLiteral("}"), {operators(QStringLiteral("+"))})}})},
      QStringLiteral("  #define X \\\n  1\n@a.b x+-^]y \"s #{a{b}+c} t\""));
  EXPECT_EQ(hl::path(r, "#define X \\\n  1"), "meta");
  EXPECT_EQ(hl::path(r, "@a.b"), "meta");
  EXPECT_EQ(hl::path(r, "+-^]"), "operator");
  EXPECT_EQ(hl::path(r, "{b}"), "string > interpolation");
  EXPECT_EQ(hl::path(r, "+", 1), "string > interpolation > operator");
  EXPECT_EQ(hl::path(r, " t"), "string");
}

TEST(Perl, QuoteLikeAndRegexps) {
  HighlightResult r =
      hl::run("perl", QStringLiteral("q{a{b}c} qw(a b) m#x#i\n$s =~ s/a/b/g;\nmy %h;\n$x =~ /ab+/i;\n"));
  EXPECT_EQ(hl::path(r, "q{a{b}c}"), "string");
  EXPECT_EQ(hl::path(r, "qw(a b)"), "string");
  EXPECT_EQ(hl::path(r, "m#x#i"), "regexp");
  EXPECT_EQ(hl::path(r, "s/a/b/g"), "regexp");
  EXPECT_EQ(hl::path(r, "%h"), "variable");
  EXPECT_EQ(hl::path(r, "/ab+/i"), "regexp");
  HighlightResult pod = hl::run("perl", QStringLiteral("print 1;\n=pod\nmy doc\n=cut\nmy $x;\n"));
  EXPECT_EQ(hl::path(pod, "my doc"), "comment.doc");
  EXPECT_EQ(hl::path(pod, "my", 1), "keyword");
}

TEST(Ruby, PercentLiteralsSymbolsAndHeredocs) {
  HighlightResult r = hl::run("ruby", QStringLiteral("x = %w[a b]\ny = %r{a.b}i\nputs :sym\n"));
  EXPECT_EQ(hl::path(r, "%w[a b]"), "string");
  EXPECT_EQ(hl::path(r, "%r{a.b}i"), "regexp");
  EXPECT_EQ(hl::path(r, ":sym"), "literal.symbol");
  HighlightResult h = hl::run("ruby", QStringLiteral("s = <<~EOS\n  text #{x}\n  EOS\nnil\n"));
  EXPECT_EQ(hl::path(h, "<<~"), "operator");
  EXPECT_EQ(hl::path(h, "text "), "string");
  EXPECT_EQ(hl::path(h, "#{x}"), "interpolation");
  EXPECT_EQ(hl::path(h, "  EOS"), "meta");
  EXPECT_EQ(hl::path(h, "nil"), "literal");
}

TEST(Elixir, Sigils) {
  HighlightResult r = hl::run("elixir", QStringLiteral("a = ~r/x#{y}/\nb = ~w(a b)a\nc = ~r/a+/i\n"));
  EXPECT_EQ(hl::path(r, "~r/x"), "regexp");
  EXPECT_EQ(hl::path(r, "y"), "regexp > interpolation");
  EXPECT_EQ(hl::path(r, "~w(a b)a"), "string");
  EXPECT_EQ(hl::path(r, "~r/a+/i"), "regexp");
}

TEST(Bash, HereDocumentsEndAtTheirWord) {
  HighlightResult r = hl::run("bash", QStringLiteral("cat <<'EOF'\n$x not a var\n EOF\n\tEOF\necho done\n"));
  EXPECT_EQ(hl::path(r, "$x not a var"), "string");
  EXPECT_EQ(hl::path(r, " EOF"), "string");
  EXPECT_EQ(hl::path(r, "\tEOF"), "meta");
  EXPECT_EQ(hl::path(r, "echo"), "function");
  HighlightResult v = hl::run("bash", QStringLiteral("cat <<END\nhi $name\nEND\n"));
  EXPECT_EQ(hl::path(v, "$name"), "variable");
  EXPECT_EQ(hl::path(v, "hi "), "string");
}

TEST(Python, FStringsAndNames) {
  HighlightResult r = hl::run("python", QStringLiteral("f'a{b + 1}' self.run(x)\nclass A(Base): pass\n"));
  EXPECT_EQ(hl::path(r, "f'a"), "string");
  EXPECT_EQ(hl::path(r, "b"), "string > interpolation");
  EXPECT_EQ(hl::path(r, "1"), "string > interpolation > number");
  EXPECT_EQ(hl::path(r, "self"), "variable.language");
  EXPECT_EQ(hl::path(r, "run"), "function");
  EXPECT_EQ(hl::path(r, "Base"), "type");
  EXPECT_EQ(hl::path(r, "pass"), "keyword");
  // member names after a dot are no keywords
  EXPECT_EQ(hl::path(hl::run("python", QStringLiteral("x.if_ = a.import")), "import"), "");
}

TEST(Sql, KeywordsInAnyCase) {
  HighlightResult r = hl::run("sql", QStringLiteral("SELECT x FROM t"));
  EXPECT_EQ(hl::path(r, "SELECT"), "keyword");
  EXPECT_EQ(hl::path(r, "FROM"), "keyword");
  EXPECT_EQ(hl::path(r, "x"), "");
}

TEST(Toml, KeysBareQuotedAndDotted) {
  QString deep = QStringLiteral("k");
  for (int i = 0; i < 16; ++i) deep += QStringLiteral(".k");
  const QString text = QStringLiteral("name = \"x\"\nsite.\"google.com\" . 'a b' = true\nt = { ab = 1, cd.ef = 2 }\n") +
                       deep + QStringLiteral(" = 3\nlist = [\"v\", w]\n");
  HighlightResult r = hl::run("toml", text);
  for (const char* key : {"name", "site.\"google.com\" . 'a b'", "ab", "cd.ef"})
    EXPECT_EQ(hl::path(r, key), "property") << key;
  EXPECT_EQ(hl::scopeOf(r, deep).toStdString(), "property");
  // values are no keys, also after a comma
  EXPECT_EQ(hl::path(r, "\"v\""), "string");
  EXPECT_EQ(hl::path(r, "true"), "literal");
}

TEST(Json, KeysAndStringsWithAndWithoutEscapes) {
  HighlightResult r = hl::run(
      "json", QStringLiteral("{\"plain\": \"v\", \"e\\\"k\" : \"a\\u0041b\",\n \"open\": \"runs to the end\n\"x\":1}"));
  EXPECT_EQ(hl::path(r, "\"plain\""), "property");
  EXPECT_EQ(hl::path(r, "\"v\""), "string");
  EXPECT_EQ(hl::path(r, "\"e"), "property");
  EXPECT_EQ(hl::path(r, "\\\""), "property > string.escape");
  EXPECT_EQ(hl::path(r, "\\u0041"), "string > string.escape");
  EXPECT_EQ(hl::path(r, "\"runs to the end"), "string");
  EXPECT_EQ(hl::path(r, "\"x\""), "property");
}
