// Link and footnote definitions: collection, normalisation, lookups, recorders and changed keys.
#include "md_test_util.h"
#include "vellum/plusparse/definitions.h"

#include <gtest/gtest.h>

using namespace vellum;

namespace {

MarkdownDefinitions defs(const char *text)
{
    return MarkdownDefinitions::collect(mdtest::sample(text), MarkdownHtml::defaults());
}

TEST(Definitions, LabelsAreNormalised)
{
    const auto d = defs("[Foo  Bar]: /u");
    ASSERT_TRUE(d.link(QStringLiteral("foo bar")));
    EXPECT_EQ(d.link(QStringLiteral("FOO BAR"))->destination, u"/u");
    EXPECT_TRUE(d.link(QStringLiteral("foo\nbar")));
    EXPECT_TRUE(defs("[ß]: /u").link(QStringLiteral("SS")));
    EXPECT_EQ(normalizeLabel(QStringLiteral("  A\t b  ")), u"a b");
}

TEST(Definitions, FirstDefinitionWins)
{
    EXPECT_EQ(defs("[a]: /first⏎[a]: /second").link(QStringLiteral("a"))->destination, u"/first");
}

struct DefCase {
    const char *text;
    const char *destination; // nullptr: no definition of "a"
    const char *title;       // nullptr: no title
};

TEST(Definitions, DestinationsAndTitles)
{
    const DefCase cases[] = {
        {"[a]: <b c> \"t\"", "b c", "t"},
        {"[a]: b \"t\" x", nullptr, nullptr},
        {"[a]: b x", nullptr, nullptr},
        {"[a]: /u⏎\"t\" more", "/u", nullptr},
        {"[a]: /u⏎'on next line'", "/u", "on next line"},
        {"[a]:⏎/next", "/next", nullptr},
        {"[a]:⏎/u⏎\"one⏎two⏎three\"", "/u", "one\ntwo\nthree"}, // a title past the third line
        {"[a⏎b]: /u \"t⏎u\"", nullptr, nullptr},
        {"[a]:⏎⏎/next", nullptr, nullptr},
        {"[a]: /u\\)x (t)", "/u)x", "t"},
        {"[a]: /p&amp;q", "/p&q", nullptr},
        {"[^a]: not a link", nullptr, nullptr},
        {"[a]:", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const auto def = defs(c.text).link(QStringLiteral("a"));
        if (!c.destination) {
            EXPECT_FALSE(def) << c.text;
            continue;
        }
        ASSERT_TRUE(def) << c.text;
        EXPECT_EQ(def->destination, QString::fromUtf8(c.destination)) << c.text;
        if (c.title) EXPECT_EQ(def->title, QString::fromUtf8(c.title)) << c.text;
        else EXPECT_FALSE(def->title) << c.text;
    }
}

TEST(Definitions, DefinitionLinesBuildNothing)
{
    EXPECT_EQ(mdtest::doc("[a]: /u⏎⏎text [a]"),
        "Paragraph\n  Text \"text \"\n  Link href=\"/u\" autolink=false\n    Text \"a\"\n");
}

TEST(Definitions, FootnotesNumberedByFirstReference)
{
    const auto d = defs("x[^b] y[^a] z[^b]⏎⏎[^a]: A⏎[^b]: B⏎[^c]: never referenced");
    EXPECT_EQ(d.footnote(QStringLiteral("b")), 1);
    EXPECT_EQ(d.footnote(QStringLiteral("a")), 2);
    EXPECT_FALSE(d.footnote(QStringLiteral("c")));
    EXPECT_TRUE(d.definesFootnote(QStringLiteral("c")));
    EXPECT_FALSE(d.footnote(QStringLiteral("zz")));
}

TEST(Definitions, ReferencesInCodeOrEscapedOrLinkedDoNotCount)
{
    const auto d = defs("`[^x]` \\[^y] [^z](u)⏎⏎[^x]: X⏎[^y]: Y⏎[^z]: Z");
    EXPECT_FALSE(d.footnote(QStringLiteral("x")));
    EXPECT_FALSE(d.footnote(QStringLiteral("y")));
    EXPECT_FALSE(d.footnote(QStringLiteral("z")));
}

TEST(Definitions, TextWithoutDefinitionsSharesTheEmptyInstance)
{
    EXPECT_TRUE(defs("plain [text] here") == MarkdownDefinitions::empty());
    EXPECT_FALSE(defs("plain").hasLinks());
}

// The look for a possible definition before the collecting pass: every place a definition
// can stand is seen (the pass then finds it), and text whose "]:" stands where none can start
// is passed over. The collection of the lines, which looks at no such sign, agrees.
TEST(Definitions, TextThatCannotDefineIsPassedOver)
{
    const auto &html = MarkdownHtml::defaults();
    struct Case {
        const char *text;
        bool defines;
    };
    const Case cases[] = {
        {"[a]: /u", true},
        {"   [a]: /u", true},
        {"> > [a]: /u", true},
        {"- [a]: /u", true},
        {"10. * [a]: /u", true},
        {"\t- [a]: /u", true},
        {"[a⏎b]: /u", true},
        {"<div>[a]: /u</div>", true},
        {"<h2>Head</h2>[a]: /u", true},
        {"[^n]: note⏎⏎x [^n]", true},
        {"see [a]: b", false},
        {"# [a]: b", false},
        {"| [a]: b |", false},
        {"- [ ] [a]: b", false},
        {"no colon [a] here, or a colon: here", false},
    };
    for (const Case &c : cases) {
        const QString t = mdtest::sample(c.text);
        const bool found = !(MarkdownDefinitions::collectLines(documentLines(t), html) == MarkdownDefinitions::empty());
        EXPECT_EQ(found, c.defines) << c.text;
        EXPECT_EQ(mayHoldDefinitions(QStringView(t)), c.defines) << c.text;
        const QByteArray bytes = t.toUtf8();
        EXPECT_EQ(mayHoldDefinitions(Utf8View(bytes)), c.defines) << c.text;
        EXPECT_EQ(MarkdownDefinitions::collect(t, html) == MarkdownDefinitions::empty(), !c.defines) << c.text;
    }
}

// The collection of a text without footnotes stops after the block of its last possible
// definition: what it finds is what the whole text's lines give.
TEST(Definitions, CollectionStopsAfterTheLastPossibleDefinition)
{
    const auto &html = MarkdownHtml::defaults();
    const QString tail = QStringLiteral("\n\nMore text, [x] and a colon]: here.\n").repeated(50);
    const QString texts[] = {
        QStringLiteral("[a]: /u") + tail,
        QStringLiteral("- one\n- [a]: /u\n  \"title\"\n- three\n") + tail + QStringLiteral("[b]: /v"),
        QStringLiteral("> [a]:\n> /u\n\n[b\nc]: /w") + tail,
        QStringLiteral("[a]: /u\n[a]: /second") + tail,
    };
    for (const QString &t : texts)
        EXPECT_TRUE(MarkdownDefinitions::collect(t, html) == MarkdownDefinitions::collectLines(documentLines(t), html))
            << t.left(60).toStdString();
    EXPECT_EQ(MarkdownDefinitions::collect(texts[0], html).link(QStringLiteral("a"))->destination, u"/u");
    EXPECT_EQ(MarkdownDefinitions::collect(texts[2], html).link(QStringLiteral("b c"))->destination, u"/w");
}

TEST(Definitions, CarriageReturnsCollectTheSame)
{
    EXPECT_TRUE(MarkdownDefinitions::collect(QStringLiteral("[a]: /u\r\n[b]: /v\r"), MarkdownHtml::defaults()) ==
                defs("[a]: /u⏎[b]: /v"));
}

TEST(Definitions, RecorderSeesEveryLookup)
{
    QSet<QString> seen;
    const auto d = defs("[a]: /u").recording(&seen);
    d.link(QStringLiteral("A"));
    d.link(QStringLiteral("missing"));
    d.footnote(QStringLiteral("n"));
    EXPECT_EQ(seen, (QSet<QString>{"l:a", "l:missing", "f:n"}));

    QSet<QString> fromParse;
    const QString text = QStringLiteral("see [x] and [^n]");
    parseDocument(text, MarkdownDefinitions::empty().recording(&fromParse), MarkdownHtml::defaults());
    EXPECT_TRUE(fromParse.contains(QStringLiteral("l:x")));
    EXPECT_TRUE(fromParse.contains(QStringLiteral("f:n")));
}

TEST(Definitions, ChangedKeys)
{
    EXPECT_EQ(defs("[a]: /u \"one\"").changedKeys(defs("[a]: /u \"two\"")), QSet<QString>{"l:a"});
    EXPECT_EQ(defs("[a]: /u⏎[b]: /v").changedKeys(defs("[a]: /u")), QSet<QString>{"l:b"});
    EXPECT_EQ(defs("see [^n]⏎⏎[^n]: N").changedKeys(defs("see [^n]⏎⏎[x]: /x")), (QSet<QString>{"f:n", "l:x"}));
    EXPECT_TRUE(defs("[a]: /u").changedKeys(defs("[a]: /u")).isEmpty());
    EXPECT_TRUE(defs("[a]: /u") == defs("[A]: /u"));
}

TEST(Definitions, FootnoteBodyScanners)
{
    const QStringList lines{"[^n]: first", "    more", "", "    second para", "", "next"};
    auto f = footnoteDefinitionAt(lines, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rawLabel, u"n");
    EXPECT_EQ(f->lines, (QStringList{"first", "more", "", "second para"}));
    EXPECT_EQ(f->next, 4);
    EXPECT_FALSE(footnoteDefinitionAt({"[^a b]: x"}, 0));
    EXPECT_FALSE(footnoteDefinitionAt({"[^]: x"}, 0));
    EXPECT_TRUE(startsDefinition(u"   [x]: y"));
    EXPECT_FALSE(startsDefinition(u"    [x]: y"));
    EXPECT_EQ(htmlCommentEnd({"<!-- a", "b --> rest"}, 0), std::make_pair(2, QStringLiteral(" rest")));
    EXPECT_EQ(htmlCommentEnd({"<!-- a"}, 0), std::make_pair(1, QString()));
    EXPECT_EQ(unescapeBackslashes(QStringLiteral("\\*a\\b")), u"*a\\b");
}

// The one-call parse reads the definitions in the same pass as the blocks and parses the
// inline content after it: what stands where the inline content goes, and the footnotes that
// wait for their numbers, end as the two calls' tree, wherever the definitions and
// references are.
TEST(Definitions, OnePassParseGivesTheTwoCallsTree)
{
    const char *cases[] = {
        "see [a] and [b][]⏎⏎[a]: /u⏎[b]: /v \"t\"",
        "later [^n] first [^m]⏎⏎[^m]: M⏎⏎[^n]: N⏎⏎[^unused]: U",
        "[^only]: defined, never used⏎⏎text",
        "a [^x]⏎⏎[^x]: has [^y] and [link]⏎⏎[^y]: from a note⏎⏎[link]: /l",
        "- item [a]⏎- [^n] item⏎⏎  [a]: /in-item⏎⏎[^n]: N",
        "> [!NOTE]⏎> see [a] [^q]⏎⏎> [a]: /q⏎⏎[^q]: Q",
        "| h [a] | [^c] |⏎|---|---|⏎| [a] | x |⏎⏎[a]: /t⏎⏎[^c]: C",
        "<table><tr><td>[a] [^c]</td></tr></table>⏎⏎[a]: /h⏎[^c]: C",
        "<ul><li>[a]</li><li>two</li></ul>⏎⏎[a]: /li",
        "1. [^n]⏎⏎   [^n]: nested note⏎⏎2. [a]⏎⏎[a]: /o",
        "# [a] heading⏎⏎Setext [b]⏎===⏎⏎[a]: /h⏎[b]: /s",
        "[x] task [a]⏎(x) radio [^r]⏎⏎[a]: /t⏎⏎[^r]: R",
        "[^a]: one⏎[^b]: two⏎⏎[^b] then [^a]⏎⏎[^c]: three⏎⏎[^c]",
        "```⏎[a]: /not-a-definition⏎```⏎⏎[a]",
        "text⏎[a]: /lazy-continuation⏎⏎[a]",
    };
    const auto &html = MarkdownHtml::defaults();
    for (const char *c : cases) {
        const QString t = mdtest::sample(c);
        const QString two = dumpDocument(parseDocument(t, MarkdownDefinitions::collect(t, html), html));
        EXPECT_EQ(dumpDocument(parseMarkdown(t, html)).toStdString(), two.toStdString()) << c;
    }
}

} // namespace
