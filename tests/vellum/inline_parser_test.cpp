// Inline parsing: emphasis, links, images, autolinks, entities, code spans, escapes,
// line breaks, formulas, bracket extensions and inline HTML, compared as tree dumps.
#include "md_test_util.h"
#include "vellum/plusparse/scanner.h"

#include <gtest/gtest.h>

using mdtest::Case;

namespace {

// Parses short inputs and compares the resulting node tree, written out as indented text, with a
// literal dump. This first table runs without definitions, while a second one near the end pairs
// each line with a text that defines its labels; the remaining tests build inputs in loops or call
// the price, code span and plain text helpers directly. In an input "⏎" stands for a line break,
// which a dump shows as \n inside a Text node or as a LineBreak. Children are indented by two
// spaces, and rejected markup must reappear as Text, so a row also pins what is not recognised.
const Case kInlineCases[] = {
    {R"md(**bold**)md",
        R"md(Bold
  Text "bold"
)md"},
    {R"md(***x***)md",
        R"md(Italic
  Bold
    Text "x"
)md"},
    {R"md(a * b * c)md",
        R"md(Text "a * b * c"
)md"},
    {R"md(a**b**c)md",
        R"md(Text "a"
Bold
  Text "b"
Text "c"
)md"},
    {R"md(_foo_bar)md",
        R"md(Text "_foo_bar"
)md"},
    {R"md(foo_bar_)md",
        R"md(Text "foo_bar_"
)md"},
    {R"md(_foo_)md",
        R"md(Italic
  Text "foo"
)md"},
    {R"md(*a **b** c*)md",
        R"md(Italic
  Text "a "
  Bold
    Text "b"
  Text " c"
)md"},
    {R"md(*foo**bar*)md",
        R"md(Italic
  Text "foo**bar"
)md"},
    {R"md(~~gone~~)md",
        R"md(Strike
  Text "gone"
)md"},
    {R"md(~gone~)md",
        R"md(Text "~gone~"
)md"},
    {R"md(~~~gone~~~)md",
        R"md(Text "~~~gone~~~"
)md"},
    // Inside an address that is linked an underscore after punctuation opens nothing; an
    // entity is decoded there as anywhere, and a "<" it gives ends the address, so that an
    // underscore after it opens. An address that makes no link (a scheme no link takes, a
    // domain of underscores) leaves its underscores to emphasis. Characters of several bytes
    // and references before the underscore do not move where the link ends.
    {R"md(see http://x.com/_a_?q=1&amp;r=2 and www.x.org/_b_&lt; &amp; then _c_)md",
        R"md(Text "see http://x.com/_a_?q=1&r=2 and www.x.org/_b_< & then "
Italic
  Text "c"
)md"},
    {R"md(www.x.org/&lt;_b_ ftp://x.org/_c_ http://_d_.org)md",
        R"md(Text "www.x.org/<"
Italic
  Text "b"
Text " ftp://x.org/"
Italic
  Text "c"
Text " http://"
Italic
  Text "d"
Text ".org"
)md"},
    {R"md(http://a.b/&amp;ééé._x_ _y_)md",
        R"md(Text "http://a.b/&ééé._x_ "
Italic
  Text "y"
)md"},
    {R"md(😀**x**)md",
        R"md(Text "😀"
Bold
  Text "x"
)md"},
    {R"md([a](b))md",
        R"md(Link href="b" autolink=false
  Text "a"
)md"},
    {R"md([a](<b c>))md",
        R"md(Link href="b c" autolink=false
  Text "a"
)md"},
    {R"md([a](b "t"))md",
        R"md(Link href="b" autolink=false
  Text "a"
)md"},
    {R"md([a](b (t)))md",
        R"md(Link href="b" autolink=false
  Text "a"
)md"},
    {R"md([a](my file.pdf))md",
        R"md(Link href="my file.pdf" autolink=false
  Text "a"
)md"},
    {R"md([a](b)md",
        R"md(Text "[a](b"
)md"},
    {R"md([a](b⏎c))md",
        R"md(Text "[a](b\nc)"
)md"},
    {R"md([[x]])md",
        R"md(Text "[[x]]"
)md"},
    {R"md([a [b] c])md",
        R"md(Text "[a [b] c]"
)md"},
    {R"md([a [b](c) d](e))md",
        R"md(Text "[a "
Link href="c" autolink=false
  Text "b"
Text " d](e)"
)md"},
    {R"md(![120x80](i.png))md",
        R"md(Image src="i.png" alt="120x80" width=120 height=80
)md"},
    {R"md(![x](i.png))md",
        R"md(Image src="i.png" alt="x" width=none height=none
)md"},
    {R"md(![photo](i.png))md",
        R"md(Image src="i.png" alt="photo" width=none height=none
)md"},
    {R"md(<note:abc>)md",
        R"md(Link href="note:abc" autolink=true
  Text "note:abc"
)md"},
    {R"md(<me@example.com>)md",
        R"md(Link href="mailto:me@example.com" autolink=true
  Text "me@example.com"
)md"},
    // Runs of text between autolinks, the links side by side, and markup or an opener of a
    // comment beside them.
    {R"md(By A <a@x.org>⏎Date: now <https://x.org/p?q=1><b@y.io> end)md",
        R"md(Text "By A "
Link href="mailto:a@x.org" autolink=true
  Text "a@x.org"
Text "\nDate: now "
Link href="https://x.org/p?q=1" autolink=true
  Text "https://x.org/p?q=1"
Link href="mailto:b@y.io" autolink=true
  Text "b@y.io"
Text " end"
)md"},
    {R"md(<a@x.org>*b* <c@x.org>)md",
        R"md(Link href="mailto:a@x.org" autolink=true
  Text "a@x.org"
Italic
  Text "b"
Text " "
Link href="mailto:c@x.org" autolink=true
  Text "c@x.org"
)md"},
    {R"md(<!--x@y.z> <a@x.org>)md",
        R"md(Link href="mailto:!--x@y.z" autolink=true
  Text "!--x@y.z"
Text " "
Link href="mailto:a@x.org" autolink=true
  Text "a@x.org"
)md"},
    {R"md(a_b <a@x.org> c_ <b@x.org>⏎  <c@x.org>)md",
        R"md(Text "a_b "
Link href="mailto:a@x.org" autolink=true
  Text "a@x.org"
Text " c_ "
Link href="mailto:b@x.org" autolink=true
  Text "b@x.org"
Text "\n"
Link href="mailto:c@x.org" autolink=true
  Text "c@x.org"
)md"},
    {R"md(<a b>)md",
        R"md(Text "<a b>"
)md"},
    {R"md(<x:>)md",
        R"md(Text "<x:>"
)md"},
    {R"md(&copy; &copy &#0; &#xD800; &#12345678; &AElig;&DotDot;)md",
        R"md(Text "© &copy � � &#12345678; Æ⃜"
)md"},
    {R"md(`a`)md",
        R"md(InlineCode "a"
)md"},
    {R"md(`` a`b ``)md",
        R"md(InlineCode "a`b"
)md"},
    {R"md(` `)md",
        R"md(InlineCode " "
)md"},
    {R"md(```x``)md",
        R"md(Text "```x``"
)md"},
    {R"md(`a⏎b`)md",
        R"md(InlineCode "a b"
)md"},
    {R"md(\(x^2\))md",
        R"md(InlineLatex "x^2"
)md"},
    {R"md(\[ \frac12 \])md",
        R"md(BlockLatex "\\frac12"
)md"},
    {R"md(\(...\))md",
        R"md(Text "(...)"
)md"},
    {R"md(\* \a)md",
        R"md(Text "* \\a"
)md"},
    {R"md(a\⏎b)md",
        R"md(Text "a"
LineBreak
Text "b"
)md"},
    {R"md(a  ⏎b)md",
        R"md(Text "a"
LineBreak
Text "b"
)md"},
    {R"md(a ⏎b)md",
        R"md(Text "a\nb"
)md"},
    {R"md([1])md",
        R"md(SourceTag label=1 url=none
)md"},
    {R"md([^n])md",
        R"md(Text "[^n]"
)md"},
    {R"md([^a b])md",
        R"md(Text "[^a b]"
)md"},
    {R"md([1](u))md",
        R"md(Link href="u" autolink=false
  Text "1"
)md"},
    {R"md(a<!-- note -->b)md",
        R"md(Text "ab"
)md"},
    {R"md(<!-- open)md",
        R"md(Text "<!-- open"
)md"},
    {R"md(<b>x</b>)md",
        R"md(Bold
  Text "x"
)md"},
    {R"md(<b>x)md",
        R"md(Text "<b>x"
)md"},
    {R"md(<sup>2</sup><sub>i</sub><mark>m</mark><u>u</u>)md",
        R"md(Superscript
  Text "2"
Subscript
  Text "i"
Highlight
  Text "m"
Underline
  Text "u"
)md"},
    {R"md(<code>&lt;b&gt;</code>)md",
        R"md(InlineCode "<b>"
)md"},
    {R"md(<kbd>**x**</kbd>)md",
        R"md(InlineCode "**x**"
)md"},
    {R"md(<a href="u">t</a>)md",
        R"md(Link href="u" autolink=false
  Text "t"
)md"},
    {R"md(<a>t</a>)md",
        R"md(Text "t"
)md"},
    {R"md(<img src="p.png" width="40">)md",
        R"md(Image src="p.png" alt="" width=40 height=none
)md"},
    {R"md(<img alt="x">)md",
        R"md(Text "<img alt=\"x\">"
)md"},
    {R"md(<br> <br/> </br>)md",
        R"md(LineBreak
Text " "
LineBreak
Text " "
LineBreak
)md"},
    {R"md(<input type="checkbox" checked> <input type="checkbox"> <input type="text">)md",
        R"md(Text "☑ ☐ <input type=\"text\">"
)md"},
    {R"md(<hr>)md",
        R"md(Text "<hr>"
)md"},
    {R"md(<b><b>x</b></b>)md",
        R"md(Bold
  Bold
    Text "x"
)md"},
    {R"md(<span>in *span*</span>)md",
        R"md(Text "in "
Italic
  Text "span"
)md"},
    {R"md(<script>x</script>y)md",
        R"md(Text "y"
)md"},
    {R"md(snake_case_name)md",
        R"md(Text "snake_case_name"
)md"},

};

TEST(InlineParser, TableOfCases)
{
    // A mismatch does not stop the loop, so one run reports every failing row. The input is
    // printed because all rows fail on this same line.
    for (const auto &c : kInlineCases) EXPECT_EQ(mdtest::inl(c.input), c.dump) << "input: " << c.input;
}

TEST(InlineParser, SurrogatePairsClassifyAsOneCodePoint)
{
    // The emoji is a symbol: a "*" between a letter and it cannot open.
    EXPECT_EQ(mdtest::inl("a*😀*b"), "Text \"a*😀*b\"\n");
    // Nothing stands before the first "*" or after the second, so here the symbol between them
    // does not keep them from opening and closing.
    EXPECT_EQ(mdtest::inl("*😀*"), "Italic\n  Text \"😀\"\n");
}

TEST(InlineParser, RawInlineElementsKeepTheirSource)
{
    // The content of a raw element is kept as source: "<b>x</b>" stays a string and gives no Bold
    // node. The text on both sides keeps its own nodes, with the spaces that touch the element.
    EXPECT_EQ(mdtest::inl("a <svg><b>x</b></svg> c"),
        "Text \"a \"\nCustomBlock type=vellum.html closed=true\n  element "
        "tag=svg block=false attrs=[] content=\"<b>x</b>\"\nText \" c\"\n");
}

TEST(InlineParser, OversizedImageSizesAreDropped)
{
    // A number of 400 digits fits no integer type. Only the width is dropped: the height after the
    // "x" still counts, and the alt text keeps the whole label.
    const std::string digits(400, '9');
    const std::string text = "![" + digits + "x5](i.png)";
    EXPECT_EQ(mdtest::inl(text.c_str()), "Image src=\"i.png\" alt=\"" + digits + "x5\" width=none height=5\n");
}

TEST(DollarMathCloser, PriceRules)
{
    // Asks about the first "$" of the text and gives the offset of the "$" that closes it, or -1.
    // The string is a named local so that it outlives the closer built on it.
    auto closes = [](const char16_t *text) {
        const QString t = QString::fromUtf16(text);
        vellum::DollarMathCloser closer(t);
        return closer.find(t.indexOf(QLatin1Char('$')));
    };
    // Both "$" stand before an amount here and after one in the next line, so neither pair
    // encloses a formula.
    EXPECT_EQ(closes(u"costs $5 and $10"), -1);
    EXPECT_EQ(closes(u"between 5$ and 10$"), -1);
    EXPECT_EQ(closes(u"$x$"), 2);
    // "5x" is no amount, so the "$" before it may open although a digit follows.
    EXPECT_EQ(closes(u"$5x$"), 3);
    EXPECT_EQ(closes(u"$ $"), -1);
    // The "$" at 3 is escaped by the backslash at 2 and is passed over, so the closer is the one
    // at 5.
    EXPECT_EQ(closes(u"$a\\$b$"), 5);
    // A formula in dollars does not run over a line break.
    EXPECT_EQ(closes(u"$a\nb$"), -1);
    // Thousands separators, decimals and a suffix such as "bn" all belong to the amount, while the
    // "x" in the next line makes it something else.
    EXPECT_TRUE(vellum::leadsPrice(u"$1,000.50bn", 0));
    EXPECT_FALSE(vellum::leadsPrice(u"$5x", 0));
    EXPECT_TRUE(vellum::followsPrice(u"10$", 2));
    // The digits are joined to a letter, so they are part of a word and not an amount.
    EXPECT_FALSE(vellum::followsPrice(u"a10$", 3));
}

TEST(CodeSpans, FinderMatchesTheDirectScan)
{
    // The runs start at 0, 2, 5, 9, 12, 14, 21 and 25 with lengths 1, 2, 3, 2, 1, 4, 3 and 1. So 0
    // closes at 12, 2 at 9, 5 at 21 and 12 at 25, and the other runs have no closer.
    const QString t = QStringLiteral("` `` ``` `` ` ```` x ``` `");
    vellum::CodeSpanFinder finder(t);
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Only the first backtick of a run is asked about here; the second half of the test also
        // asks inside runs.
        if (t[i] != u'`' || (i > 0 && t[i - 1] == u'`')) continue;
        auto a = vellum::codeSpanAt(t, i);
        auto b = finder.at(i);
        // Both must agree that there is a span before the two positions may be compared.
        ASSERT_EQ(a.has_value(), b.has_value()) << i;
        if (a) {
            EXPECT_EQ(a->closeAt, b->closeAt) << i;
        }
    }
    // Asked anywhere in a run, with or without an end, by a finder asked before or a new
    // one: the closer is the first whole run of the opening's length after it that ends by
    // the end.
    const auto expected = [](const QString &s, qsizetype i, qsizetype end) -> qsizetype {
        // The opening counts from the asked position, not from the start of its run. In "``a` b
        // ``" position 1 is an opening of length 1, which closes at 3.
        qsizetype runEnd = i;
        while (runEnd < end && s[runEnd] == u'`') ++runEnd;
        const qsizetype n = runEnd - i;
        for (qsizetype j = runEnd; j < s.size(); ++j) {
            // Only the start of a run can close. When the end cuts the opening run short, this
            // also skips the rest of that run, which would otherwise pass for a new one.
            if (s[j] != u'`' || s[j - 1] == u'`') continue;
            qsizetype k = j;
            while (k < s.size() && s[k] == u'`') ++k;
            // The first run of equal length settles the answer. If it reaches past the end, any
            // later run does too, so there is no need to look further.
            if (k - j == n) return k <= end ? j : -1;
        }
        return -1;
    };
    for (const QString &s :
        {QStringLiteral("`a` `b` ``c`` `d`"), QStringLiteral("``a` b ``"), QStringLiteral("`a`` b ``c` d`"),
            QStringLiteral("```` a ``` b ` ````"), QStringLiteral("x `a"), QStringLiteral("`` ` ``` ` ``")}) {
        // One finder answers all questions for a string while a new one is made for each, so an
        // answer that depends on what was asked before shows up as a difference.
        vellum::CodeSpanFinder shared(s);
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] != u'`') continue;
            // The ends are the whole text, one character less, which can cut the last run, and
            // three characters from the opening, which leaves room for very short spans only.
            for (const qsizetype end : {s.size(), s.size() - 1, i + 3}) {
                // An end at or before the opening, or beyond the text, is no valid question.
                if (end <= i || end > s.size()) continue;
                vellum::CodeSpanFinder fresh(s);
                const qsizetype want = expected(s, i, end);
                const auto a = fresh.at(i, end), b = shared.at(i, end);
                EXPECT_EQ(a ? a->closeAt : -1, want) << s.toStdString() << " at " << i << " to " << end;
                EXPECT_EQ(b ? b->closeAt : -1, want) << s.toStdString() << " at " << i << " to " << end;
            }
        }
    }
    // A space at each end is padding and is removed, but content made only of spaces stays, which
    // is why "` `" in the first table keeps its space.
    EXPECT_EQ(vellum::codeSpanContent(u" a "), QStringLiteral("a"));
    EXPECT_EQ(vellum::codeSpanContent(u"  "), QStringLiteral("  "));
    EXPECT_TRUE(vellum::isMathBody(u"x"));
    // Operators, brackets and white space alone make no formula; a single letter is enough.
    EXPECT_FALSE(vellum::isMathBody(u"+ - ( )\t\n"));
}

// A bare URL's word ends at any space, ASCII or not, wherever it falls among the
// characters before it: "_a_" inside the URL stays text and "_b_" after the space is
// emphasis. A character that is no space (a hyphen, U+2010) keeps the word going.
TEST(InlineParser, BareUrlsEndAtEverySpace)
{
    // Moves on by one character after each hit. Counting node names in the dump tells how many
    // emphasis nodes there are without spelling out the whole tree.
    auto count = [](const std::string &s, const std::string &what) {
        size_t n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    // These take one, two and three bytes in UTF-8, so the end of the word is looked for among
    // ASCII and longer characters alike.
    const char *spaces[] = {" ", "\t", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x83", "\xE2\x80\xAF", "\xE3\x80\x80"};
    for (const char *url : {"http://x.y/", "www.x.y/"}) {
        // The padding shifts the whole URL within the text and the fill shifts the space within
        // the word, so together they vary both where the URL starts and how far away its end is.
        for (int pad = 0; pad <= 9; ++pad) {
            // The letters after "_a_" put the space at every place of a step of eight.
            for (int fill = 0; fill <= 17; ++fill) {
                const std::string head =
                    std::string(size_t(pad), 'x') + " " + url + "_a_" + std::string(size_t(fill), 'y');
                for (const char *space : spaces) {
                    const std::string dump = mdtest::inl((head + space + "_b_").c_str());
                    // Exactly one: none would mean that the URL ran on past the space, and two
                    // that "_a_" inside the URL opened as well.
                    EXPECT_EQ(count(dump, "Italic"), 1u) << head << space << "_b_\n" << dump;
                    EXPECT_NE(dump.find("_a_"), std::string::npos) << dump;
                }
                // No space separates the two parts, so "_b_" still belongs to the URL. The
                // underscore also ends the hexadecimal escape before it; a digit or a letter from
                // a to f in that place would be read as part of the escape.
                const std::string joined = mdtest::inl((head + "\xE2\x80\x90_b_").c_str());
                EXPECT_EQ(count(joined, "Italic"), 0u) << joined;
            }
        }
    }
}

// The dump is empty, so there is not even a Text node with an empty string.
TEST(InlineParser, EmptyTextGivesNoNodes) { EXPECT_EQ(mdtest::inl(""), ""); }

// One line of inline text, the source its labels are looked up in, and the expected dump.
struct DefCase {
    const char *line;
    // A text of its own that may hold more than definitions: the footnote rows also refer to their
    // note in it.
    const char *definitions;
    const char *dump;
};

// A defined label links when it stands alone, before empty brackets or in the second pair of
// brackets. "[t][y]" stays text because only "x" is defined. In "[[x]]" the inner brackets link
// and the outer ones remain text. A footnote label with a space makes no reference even though the
// other text writes a note under it.
const DefCase kWithDefinitions[] = {
    {"[x] [x][] [t][x]", "[x]: /u",
        "Link href=\"/u\" autolink=false\n  Text \"x\"\nText \" \"\nLink href=\"/u\" autolink=false\n  Text "
        "\"x\"\nText \" \"\n"
        "Link href=\"/u\" autolink=false\n  Text \"t\"\n"},
    {"[t][y]", "[x]: /u", "Text \"[t][y]\"\n"},
    {"[[x]]", "[x]: /u", "Text \"[\"\nLink href=\"/u\" autolink=false\n  Text \"x\"\nText \"]\"\n"},
    {"[a [b] c]", "[b]: /b", "Text \"[a \"\nLink href=\"/b\" autolink=false\n  Text \"b\"\nText \" c]\"\n"},
    // A defined label wins over a destination that only the lenient form accepts.
    {"[a](my file.pdf)", "[a]: /d", "Link href=\"/d\" autolink=false\n  Text \"a\"\nText \"(my file.pdf)\"\n"},
    {"[1]", "[1]: https://src", "SourceTag label=1 url=\"https://src\"\n"},
    {"[^n]", "x[^n]\n\n[^n]: note", "FootnoteReference 1\n"},
    {"[^a b]", "x[^a b]\n\n[^a b]: note", "Text \"[^a b]\"\n"},
};

TEST(InlineParser, ReferencesResolveAgainstDefinitions)
{
    for (const auto &c : kWithDefinitions)
        EXPECT_EQ(mdtest::inlWith(c.line, c.definitions), c.dump) << "input: " << c.line;
}

TEST(InlineParser, PlainTextDropsMarkup)
{
    const auto &html = vellum::MarkdownHtml::defaults();
    const auto nodes = vellum::parseInline(
        QStringLiteral("a **b** `c` [d](u) ![e](i) [7]"), vellum::MarkdownDefinitions::empty(), html);
    // A link leaves its text, an image its alt text and a code span its content, while
    // destinations vanish. "[7]" is a source tag and gets its brackets back.
    EXPECT_EQ(vellum::plainText(nodes), QStringLiteral("a b c d e [7]"));
}

} // namespace
