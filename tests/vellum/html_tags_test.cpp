// The HTML tag scanner, the closing-tag search, cell alignment, the tag table and the entity table.
#include "vellum/plusparse/entities.h"
#include "vellum/plusparse/html_tags.h"

#include <gtest/gtest.h>

using namespace vellum;

namespace {

// Feeds short literal strings straight to the scanner, the search, the tables and the entity
// decoder, so no document is parsed here. The full reader, htmlTagAt, is first pinned by fixed
// examples and then serves as the yardstick for the shape-only reader. The tests share no state
// and can run in any order. The helper below joins a tag's attributes in the order they are held,
// so that a changed order, a dropped duplicate or an empty value shows up in one string
// comparison.
QString attrs(const ParsedHtmlTag &t)
{
    QStringList out;
    for (const auto &a : t.attributes) out << a.first + QLatin1Char('=') + a.second;
    return out.join(QLatin1Char(';'));
}

TEST(HtmlTags, ReadsNamesAttributesAndForms)
{
    auto t = htmlTagAt(u"<DIV Class='x'>", 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, u"div");
    EXPECT_EQ(attrs(*t), u"class=x");
    // The end is one past the ">": the tag fills offsets 0 to 14. Tag and attribute names come
    // back in lower case, and the quotes are not part of the value.
    EXPECT_EQ(t->end, 15);

    t = htmlTagAt(u"<a href = x>", 0);
    ASSERT_TRUE(t);
    EXPECT_EQ(attrs(*t), u"href=x");

    t = htmlTagAt(u"<input checked type=checkbox>", 0);
    ASSERT_TRUE(t);
    // An attribute without a value is kept with an empty one, which the helper prints as
    // "checked=".
    EXPECT_EQ(attrs(*t), u"checked=;type=checkbox");

    t = htmlTagAt(u"<img src=a src=b>", 0);
    ASSERT_TRUE(t);
    // Of two attributes with the same name the first one stays.
    EXPECT_EQ(attrs(*t), u"src=a");

    for (const char16_t *self : {u"<br/>", u"<br />"}) {
        t = htmlTagAt(self, 0);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->selfClosing);
        // Being void depends on the name and not on the slash: "<br>" below is void without one,
        // while "<b>" is not.
        EXPECT_TRUE(t->isVoid());
    }
    t = htmlTagAt(u"</p >", 0);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->closing);
    EXPECT_TRUE(htmlTagAt(u"<br>", 0)->isVoid());
    EXPECT_FALSE(htmlTagAt(u"<b>", 0)->isVoid());
}

TEST(HtmlTags, RejectsMalformedTags)
{
    // Each string breaks the form in its own way: no space between two attributes, a space after
    // the slash, an attribute on a closing tag, a digit or a space where the name starts, a
    // comment, and text that ends before the name, the ">" or the closing quote.
    for (const char16_t *bad : {u"<a href='x'title='y'>", u"<br / >", u"</p class='x'>", u"<1a>", u"< a>",
             u"<!-- x -->", u"<", u"<a", u"<a b='x>"})
        EXPECT_FALSE(htmlTagAt(bad, 0)) << QString::fromUtf16(bad).toStdString();
}

TEST(HtmlTags, ReadsAtMost2000Characters)
{
    // The opening part has 10 characters and the end has 2, so this tag is 1992 long and fits,
    // while the one below is 2012 long and does not.
    const QString near = QStringLiteral("<a title='") + QString(1980, QLatin1Char('x')) + QStringLiteral("'>");
    EXPECT_TRUE(htmlTagAt(near, 0));
    const QString far = QStringLiteral("<a title='") + QString(2000, QLatin1Char('x')) + QStringLiteral("'>");
    EXPECT_FALSE(htmlTagAt(far, 0));
}

// The block parser reads a line's tags by their shape alone and compares their names where
// they stand: each tag reads as the full reader reads it (or not at all), in UTF-8 as in
// UTF-16, and a name is found in the table as its lowered string is.
TEST(HtmlTags, ShapesAndNamesInPlaceReadAsTheFullTag)
{
    const QString far(1995, QChar(0xE9)); // beyond the window in units, within it in bytes twice over
    // The long tags pin that the limit counts UTF-16 units even when the input is UTF-8. With 1980
    // two-byte letters a tag has 1992 units but 3972 bytes, and both encodings must still agree on
    // whether it reads.
    const QString tags[] = {
        QStringLiteral("<div>"),
        QStringLiteral("<DIV CLASS=\"a b\" id='x' data-x=1 hidden>"),
        QStringLiteral("</Section >"),
        QStringLiteral("<div/>"),
        QStringLiteral("<br />"),
        QStringLiteral("<div\n  class=x\n>"),
        QStringLiteral("<div title=\"é😀\">rest"),
        QStringLiteral("<x-y a=b>"),
        QStringLiteral("<h1>"),
        QStringLiteral("<div a=\"unclosed>"),
        QStringLiteral("<div a='x'b='y'>"),
        QStringLiteral("</div class=x>"),
        QStringLiteral("<div / >"),
        QStringLiteral("<div =x>"),
        QStringLiteral("<div"),
        QStringLiteral("<1div>"),
        QStringLiteral("<a title='") + QString(1980, QLatin1Char('x')) + QStringLiteral("'>"),
        QStringLiteral("<a title='") + QString(2000, QLatin1Char('x')) + QStringLiteral("'>"),
        QStringLiteral("<a title='") + far.left(1980) + QStringLiteral("'>"),
        QStringLiteral("<a title='") + far + QStringLiteral("'>"),
        QStringLiteral("<a title='") + QString(990, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("😀")) +
            QStringLiteral("'>"),
    };
    for (const QString &tag : tags) {
        const QByteArray bytes = tag.toUtf8();
        const auto full = htmlTagAt(Utf8View(bytes), 0);
        const auto shape = htmlTagShapeAt(Utf8View(bytes), 0);
        // Presence is compared before any field, and a tag that neither reader accepts is skipped
        // below, because the fields may only be read from a result that exists.
        ASSERT_EQ(bool(shape), bool(full)) << tag.left(60).toStdString();
        ASSERT_EQ(bool(full), bool(htmlTagAt(tag, 0))) << tag.left(60).toStdString();
        if (!full) continue;
        EXPECT_EQ(shape->end, full->end) << tag.left(60).toStdString();
        EXPECT_EQ(shape->closing, full->closing) << tag.left(60).toStdString();
        EXPECT_EQ(shape->selfClosing, full->selfClosing) << tag.left(60).toStdString();
        // The name's offsets count bytes, so the name is cut from the UTF-8 array and only then
        // decoded. The shape leaves the name as written, hence the lowering here.
        EXPECT_EQ(
            QString::fromUtf8(bytes.mid(shape->nameStart, shape->nameEnd - shape->nameStart)).toLower(), full->name);
    }

    const auto &table = MarkdownHtml::defaults();
    QStringList names = table.names();
    // Near misses join the real names: longer, shorter and unrelated ones. The expected value is
    // whatever the plain lookup gives, so an unknown name must be unknown to both.
    names << QStringLiteral("divx") << QStringLiteral("h7") << QStringLiteral("x-y") << QStringLiteral("bloc")
          << QStringLiteral("blockquotes") << QStringLiteral("figcaptionfigcap") << QStringLiteral("figcaptionfigcapt");
    for (const QString &name : names) {
        for (const QString &written : {name, name.toUpper(), name.left(1).toUpper() + name.mid(1)}) {
            const QByteArray bytes = written.toLatin1();
            // The plain lookup is asked with the lower-case name, since it is case-sensitive,
            // while the in-place lookup has to fold the case itself.
            EXPECT_EQ(table.lookupTagName(Utf8View(bytes)), table.lookup(name)) << written.toStdString();
        }
    }
}

TEST(HtmlTags, MatchingCloseTagCountsNestingUpTo32)
{
    const QString text = QStringLiteral("<div><div></div></div>");
    // The search starts at 5, just after the outer opening tag. The inner "<div>" at 5 raises the
    // depth and the closing tag at 10 lowers it again, so the match is the one from 16 to 22.
    auto m = matchingCloseTag(text, QStringLiteral("div"), 5, true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->first, 16);
    EXPECT_EQ(m->second, 22);
    // Not nested: the first closing tag matches.
    EXPECT_EQ(matchingCloseTag(text, QStringLiteral("div"), 5, false)->first, 10);

    // Offset 3 lies behind the first "<b>", so the parameter is the number of further openings the
    // search has to count. The text is balanced for 33 as well, yet the search gives up there.
    auto nestedText = [](int extra) {
        return QStringLiteral("<b>") + QString(QStringLiteral("<b>")).repeated(extra) +
               QString(QStringLiteral("</b>")).repeated(extra + 1);
    };
    EXPECT_TRUE(matchingCloseTag(nestedText(32), QStringLiteral("b"), 3, true));
    EXPECT_FALSE(matchingCloseTag(nestedText(33), QStringLiteral("b"), 3, true));
}

TEST(HtmlTags, CellAlignment)
{
    EXPECT_EQ(htmlAlign({{"style", "TEXT-ALIGN: Right"}}), MdAlign::right);
    // A value that names no known alignment counts as none, and a style's value counts only under
    // text-align, as the "color" line shows.
    EXPECT_EQ(htmlAlign({{"align", "middle"}}), MdAlign::none);
    EXPECT_EQ(htmlAlign({{"align", "center"}, {"style", "text-align:left"}}), MdAlign::center);
    EXPECT_EQ(htmlAlign({{"style", "color: left"}}), MdAlign::none);
    EXPECT_EQ(htmlAlign({}), MdAlign::none);
}

TEST(HtmlTags, DefaultTable)
{
    const auto &t = MarkdownHtml::defaults();
    // The count is pinned, so adding or removing a default tag means changing this number too.
    EXPECT_EQ(t.names().size(), 68);
    EXPECT_EQ(t.lookup(QStringLiteral("link"))->kind, HtmlTagKind::hidden);
    EXPECT_EQ(t.lookup(QStringLiteral("a"))->kind, HtmlTagKind::link);
    // Names must be lowered before this lookup; an upper-case one finds nothing.
    EXPECT_EQ(t.lookup(QStringLiteral("A")), nullptr);
    EXPECT_TRUE(t.lookup(QStringLiteral("svg"))->raw);
    EXPECT_FALSE(t.lookup(QStringLiteral("div"))->raw);
    EXPECT_TRUE(t.lookup(QStringLiteral("table"))->spansLines());
    EXPECT_FALSE(t.lookup(QStringLiteral("b"))->spansLines());
    // Raw content is taken literally: the inline parser keeps the asterisks of "**x**" inside kbd
    // but parses markup inside b.
    EXPECT_TRUE(htmlContentIsRaw(*t.lookup(QStringLiteral("kbd"))));
    EXPECT_FALSE(htmlContentIsRaw(*t.lookup(QStringLiteral("b"))));
    EXPECT_EQ(htmlTagKindName(HtmlTagKind::blockContent), u"HtmlTagKind.blockContent");
    EXPECT_TRUE(t == MarkdownHtml::defaults());
}

TEST(Entities, NamedNumericAndInvalid)
{
    EXPECT_EQ(namedEntityCount(), 2125);
    EXPECT_EQ(decodeEntities(QStringLiteral("&AElig;&AMP;&amp;&DotDot;&copy;")), QStringLiteral("Æ&&\u20DC©"));
    // A reference needs its semicolon and a known name, otherwise it stays as written. Decimal 65
    // and hexadecimal 41 are both "A", and the "x" may have either case.
    EXPECT_EQ(decodeEntities(QStringLiteral("&copy &nosuch; &#65;&#x41;&#X41;")), QStringLiteral("&copy &nosuch; AAA"));
    // Zero, a surrogate and a value above 0x10FFFF are well-formed references to no usable
    // character, so each becomes U+FFFD.
    EXPECT_EQ(decodeEntities(QStringLiteral("&#0;&#xD800;&#x110000;")), QStringLiteral("\uFFFD\uFFFD\uFFFD"));
    // Eight decimal or seven hexadecimal digits are too many for a reference, so the text stays
    // instead of turning into U+FFFD.
    EXPECT_EQ(decodeEntities(QStringLiteral("&#12345678;&#x1234567;")), QStringLiteral("&#12345678;&#x1234567;"));
    EXPECT_EQ(decodeEntities(QStringLiteral("&#x1F600;")), QString::fromUcs4(U"\U0001F600", 1));
    // A name of two code points.
    EXPECT_EQ(decodeEntities(QStringLiteral("&NotEqualTilde;")), QStringLiteral("\u2242\u0338"));
    // The text around references, and "&" that start none, as they stand (a URL's query).
    const std::pair<QString, QString> around[] = {
        {QStringLiteral("/u?a=1&b=2&amp;c=3&"), QStringLiteral("/u?a=1&b=2&c=3&")},
        {QStringLiteral("&lt;x&gt;"), QStringLiteral("<x>")},
        {QStringLiteral("a&&amp;&&#65;b"), QStringLiteral("a&&&Ab")},
        {QStringLiteral("&amp"), QStringLiteral("&amp")},
        {QStringLiteral("no refs & none;"), QStringLiteral("no refs & none;")},
    };
    // In "a&&amp;&&#65;b" the first and third "&" start no reference and stay, the second decodes
    // to "&" and the last reference to "A", which gives "a&&&Ab".
    for (const auto &[text, decoded] : around) EXPECT_EQ(decodeEntities(text), decoded) << text.toStdString();
    auto e = entityAt(u"x&lt;y", 1);
    ASSERT_TRUE(e);
    // The reference starts at the "&" at 1 and its semicolon is at 4, so the end is one past it.
    EXPECT_EQ(e->end, 5);
    EXPECT_FALSE(entityAt(u"&", 0));
}

} // namespace
