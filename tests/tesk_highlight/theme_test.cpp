// Themes, scope styles and styled runs.
#include "helpers.h"

#include "tesk_highlight/theme.h"

#include <gtest/gtest.h>

#include <QFont>

using namespace tesk;

TEST(Themes, ScopesInheritAndFallBackToPrefixes) {
  ScopeTable t;
  const int str = t.push(0, QStringLiteral("string"));
  const int esc = t.push(str, QStringLiteral("string.escape"));
  const int sym = t.push(0, QStringLiteral("literal.symbol"));
  const int heading = t.push(0, QStringLiteral("heading"));
  const int em = t.push(heading, QStringLiteral("emphasis"));
  const int foo = t.push(str, QStringLiteral("foo.bar"));
  CodeStyles light(TeskTheme::light());
  EXPECT_EQ(light.styleOf(t, esc).foreground, 0xFF0E7C86u);
  EXPECT_EQ(light.styleOf(t, sym).foreground, 0xFF0B61B8u);
  const Style& e = light.styleOf(t, em);
  EXPECT_EQ(e.bold, true);
  EXPECT_EQ(e.italic, true);
  EXPECT_EQ(e.foreground, 0xFF0B61B8u);
  EXPECT_EQ(light.styleOf(t, foo), light.styleOf(t, str));
  CodeStyles dark(TeskTheme::darkTheme());
  EXPECT_EQ(dark.styleOf(t, str).foreground, 0xFF8BD49Cu);
  const QTextCharFormat& f = dark.of(t, em);
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_TRUE(f.fontItalic());
  EXPECT_EQ(f.foreground().color().rgba(), 0xFF79B8FFu);
  EXPECT_EQ(TeskTheme::light().base.background, 0xFFFAFAFBu);
  EXPECT_TRUE(TeskTheme::darkTheme().dark);
  const Style& add = light.styleOf(t, t.push(0, QStringLiteral("addition")));
  EXPECT_EQ(add.background, 0xFFE8F7ECu);
}

TEST(Themes, MergeAndTextStyles) {
  Style a;
  a.foreground = 1;
  a.bold = true;
  Style b;
  b.bold = false;
  b.underline = false;
  const Style m = a.merge(b);
  EXPECT_EQ(m.foreground, 1u);
  EXPECT_EQ(m.bold, false);
  EXPECT_EQ(a.merge(Style()), a);
  EXPECT_EQ(Style().merge(b), b);
  const QTextCharFormat f = textStyleFromStyle(m);
  EXPECT_EQ(f.fontWeight(), QFont::Normal);
  EXPECT_TRUE(f.hasProperty(QTextFormat::TextUnderlineStyle));
  EXPECT_FALSE(f.fontUnderline());
  EXPECT_FALSE(textStyleFromStyle(Style()).hasProperty(QTextFormat::FontWeight));
}

TEST(Spans, CutPerLineAndToken) {
  CodeStyles styles(TeskTheme::light());
  HighlightResult crlf = hl::run("plaintext", QStringLiteral("a\r\nb"));
  std::vector<CodeSpan> spans = documentSpans(crlf, styles);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].text, QStringLiteral("a"));
  EXPECT_EQ(spans[1].text, QStringLiteral("\n"));
  EXPECT_EQ(spans[2].text, QStringLiteral("b"));
  EXPECT_FALSE(spans[0].style);
  HighlightResult py = hl::run("python", QStringLiteral("x = 1 # c\nif y"));
  std::vector<CodeSpan> p = documentSpans(py, styles);
  QString joined;
  for (const auto& s : p) joined += s.text;
  EXPECT_EQ(joined, py.text);
  bool sawComment = false;
  for (const auto& s : p) {
    if (s.text == QStringLiteral("# c")) {
      sawComment = true;
      ASSERT_TRUE(s.style);
      EXPECT_TRUE(s.style->fontItalic());
    }
  }
  EXPECT_TRUE(sawComment);
  // two results passed in turn to one CodeStyles get their own styles
  HighlightResult other = hl::run("json", QStringLiteral("{\"k\": true}"));
  std::vector<CodeSpan> o = documentSpans(other, styles);
  std::vector<CodeSpan> again = documentSpans(py, styles);
  ASSERT_EQ(again.size(), p.size());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(bool(again[i].style), bool(p[i].style));
  for (const auto& s : o) {
    if (s.text == QStringLiteral("true")) {
      EXPECT_EQ(s.style->foreground().color().rgba(), 0xFF0B61B8u);
    }
  }
}
