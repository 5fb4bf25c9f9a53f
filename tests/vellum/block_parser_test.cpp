// Block parsing: paragraphs, headings, fences, quotes and alerts, lists and task lines, pipe
// tables, display formulas, footnotes and HTML blocks, compared as tree dumps.
#include "md_test_util.h"

#include <gtest/gtest.h>

using mdtest::Case;

namespace {

const Case kBlockCases[] = {
    {R"md(    indented)md",
        R"md(Paragraph
  Text "indented"
)md"},
    {R"md(Title⏎===)md",
        R"md(Heading level=1
  Text "Title"
)md"},
    {R"md(Title⏎---)md",
        R"md(Heading level=2
  Text "Title"
)md"},
    {R"md(Title⏎- - -)md",
        R"md(Paragraph
  Text "Title"
HorizontalRule
)md"},
    {R"md(# Title #)md",
        R"md(Heading level=1
  Text "Title"
)md"},
    {R"md(# Title#)md",
        R"md(Heading level=1
  Text "Title#"
)md"},
    {R"md(#Title)md",
        R"md(Paragraph
  Text "#Title"
)md"},
    {R"md(####### x)md",
        R"md(Paragraph
  Text "####### x"
)md"},
    {R"md(###)md",
        R"md(Heading level=3
)md"},
    {R"md(```⏎code)md",
        R"md(CodeBlock language="" closed=false code="code"
)md"},
    {R"md(````⏎```⏎````)md",
        R"md(CodeBlock language="" closed=true code="```"
)md"},
    {R"md(```js title⏎a⏎```)md",
        R"md(CodeBlock language="js title" closed=true code="a"
)md"},
    {R"md(      ~~~⏎        a⏎      ~~~)md",
        R"md(CodeBlock language="" closed=true code="  a"
)md"},
    {R"md(> a⏎b)md",
        R"md(BlockQuote
  Paragraph
    Text "a\nb"
)md"},
    {R"md(> a⏎⏎> b)md",
        R"md(BlockQuote
  Paragraph
    Text "a"
BlockQuote
  Paragraph
    Text "b"
)md"},
    {R"md(> [!WARNING]⏎> Be careful)md",
        R"md(BlockQuote
  Paragraph
    Text "[!WARNING]\nBe careful"
  alert warning
    Paragraph
      Text "Be careful"
)md"},
    {R"md(> ```⏎> code⏎lazy)md",
        R"md(BlockQuote
  CodeBlock language="" closed=false code="code"
Paragraph
  Text "lazy"
)md"},
    {R"md(* * *)md",
        R"md(HorizontalRule
)md"},
    {R"md(⸻)md",
        R"md(HorizontalRule
)md"},
    {R"md(*⇥*⇥*)md",
        R"md(UnorderedList
  item
    UnorderedList
      item
        UnorderedList
          item
)md"},
    {R"md(p⏎2. item)md",
        R"md(Paragraph
  Text "p\n2. item"
)md"},
    {R"md(p⏎1. item)md",
        R"md(Paragraph
  Text "p"
OrderedList start=1
  item 1
    Text "item"
)md"},
    {R"md(p⏎- item)md",
        R"md(Paragraph
  Text "p"
UnorderedList
  item
    Text "item"
)md"},
    {R"md(p⏎+)md",
        R"md(Paragraph
  Text "p\n+"
)md"},
    {R"md(p⏎-)md",
        R"md(Heading level=2
  Text "p"
)md"},
    {R"md(- a⏎- b)md",
        R"md(UnorderedList
  item
    Text "a"
  item
    Text "b"
)md"},
    {R"md(- a⏎* b)md",
        R"md(UnorderedList
  item
    Text "a"
UnorderedList
  item
    Text "b"
)md"},
    {R"md(1. a⏎1) b)md",
        R"md(OrderedList start=1
  item 1
    Text "a"
OrderedList start=1
  item 1
    Text "b"
)md"},
    {R"md(1. a⏎  - b)md",
        R"md(OrderedList start=1
  item 1
    Text "a"
    UnorderedList
      item
        Text "b"
)md"},
    {R"md(- a⏎ - b)md",
        R"md(UnorderedList
  item
    Text "a"
  item
    Text "b"
)md"},
    {R"md(3. a⏎7. b⏎9. c)md",
        R"md(OrderedList start=3
  item 3
    Text "a"
  item 7
    Text "b"
  item 9
    Text "c"
)md"},
    {R"md(- a⏎b)md",
        R"md(UnorderedList
  item
    Text "a\nb"
)md"},
    {R"md(- a⏎⏎b)md",
        R"md(UnorderedList
  item
    Text "a"
Paragraph
  Text "b"
)md"},
    {R"md(- a⏎⏎  b)md",
        R"md(UnorderedList
  item
    Text "a"
    Paragraph
      Text "b"
)md"},
    {R"md(-⏎⏎  b)md",
        R"md(UnorderedList
  item
Paragraph
  Text "b"
)md"},
    {R"md(- [x] done)md",
        R"md(UnorderedList
  item
    Checkbox checked=true
      Text "done"
)md"},
    {R"md([ ] milk)md",
        R"md(Checkbox checked=false
  Text "milk"
)md"},
    {R"md((x) yes)md",
        R"md(Radio selected=true
  Text "yes"
)md"},
    {R"md([x])md",
        R"md(Paragraph
  Text "[x]"
)md"},
    {R"md(- - -)md",
        R"md(HorizontalRule
)md"},
    {R"md(- * * *)md",
        R"md(UnorderedList
  item
    HorizontalRule
)md"},
    {R"md(10) x)md",
        R"md(OrderedList start=10
  item 10
    Text "x"
)md"},
    {R"md(1234567890. x)md",
        R"md(Paragraph
  Text "1234567890. x"
)md"},
    {R"md(-     code)md",
        R"md(UnorderedList
  item
    Text "code"
)md"},
    {R"md(- # h)md",
        R"md(UnorderedList
  item
    Heading level=1
      Text "h"
)md"},
    {R"md(- a⏎  ```⏎  x⏎⏎  ```)md",
        R"md(UnorderedList
  item
    Text "a"
    CodeBlock language="" closed=true code="x\n"
)md"},
    {R"md(a | b⏎--|--⏎1 | 2)md",
        R"md(Table aligns=none,none
  header
    cell
      Text "a"
    cell
      Text "b"
  row
    cell
      Text "1"
    cell
      Text "2"
)md"},
    {R"md(| a |⏎|---|)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
)md"},
    {R"md(| a | b |⏎|:-|-:|⏎|:-:|)md",
        R"md(Table aligns=left,right
  header
    cell
      Text "a"
    cell
      Text "b"
  row
    cell
      Text ":-:"
)md"},
    {R"md(| a | b | c |⏎| --- | --- |⏎| 1 | 2 | 3 |)md",
        R"md(Table aligns=none,none
  header
    cell
      Text "a"
    cell
      Text "b"
    cell
      Text "c"
  row
    cell
      Text "1"
    cell
      Text "2"
    cell
      Text "3"
)md"},
    {R"md(| a |⏎|---|⏎| x \| y | z |)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      Text "x | y"
    cell
      Text "z"
)md"},
    {R"md(| a |⏎|---|⏎| `a|b` | c |)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      InlineCode "a|b"
    cell
      Text "c"
)md"},
    {R"md(| a |⏎|---|⏎| $a|b$ |)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      Text "$a"
    cell
      Text "b$"
)md"},
    {R"md(| a |⏎|---|⏎| \(a|b\) |)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      InlineLatex "a|b"
)md"},
    {R"md(| a |⏎⏎b)md",
        R"md(Paragraph
  Text "| a |"
Paragraph
  Text "b"
)md"},
    {R"md(p⏎| a |⏎|---|)md",
        R"md(Paragraph
  Text "p\n| a |\n|---|"
)md"},
    {R"md(| a |⏎|---|⏎| 1 |⏎⏎x)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      Text "1"
Paragraph
  Text "x"
)md"},
    {R"md(| a |⏎|---|⏎| 1 |⏎plain)md",
        R"md(Table aligns=none
  header
    cell
      Text "a"
  row
    cell
      Text "1"
Paragraph
  Text "plain"
)md"},
    {R"md(\[ E = mc^2 \])md",
        R"md(BlockLatex "E = mc^2"
)md"},
    {R"md(\[⏎a+b⏎\])md",
        R"md(BlockLatex "a+b"
)md"},
    {R"md(\[⏎a+b⏎\] tail)md",
        R"md(BlockLatex "a+b"
Paragraph
  Text "tail"
)md"},
    {R"md(\[ + \])md",
        R"md(Paragraph
  Text "[ + ]"
)md"},
    {R"md(\[ \])md",
        R"md(Paragraph
  Text "[ ]"
)md"},
    {R"md(\[\[ x \])md",
        R"md(BlockLatex "x"
)md"},
    {R"md(\[ x \] is small)md",
        R"md(Paragraph
  BlockLatex "x"
  Text " is small"
)md"},
    {R"md(\[ x⏎y⏎\[ z)md",
        R"md(Paragraph
  Text "[ x\ny\n[ z"
)md"},
    {R"md(- \[⏎  a⏎\])md",
        R"md(UnorderedList
  item
    BlockLatex "a"
)md"},
    {R"md(Hi[^a] and[^b].⏎⏎[^b]: B note⏎⏎[^a]: A note)md",
        R"md(Paragraph
  Text "Hi"
  FootnoteReference 1
  Text " and"
  FootnoteReference 2
  Text "."
FootnoteDefinitions
  footnote 1
    Paragraph
      Text "A note"
  footnote 2
    Paragraph
      Text "B note"
)md"},
    {R"md([^z]: never used⏎⏎text)md",
        R"md(Paragraph
  Text "text"
)md"},
    {R"md([foo]: /u 'T'⏎⏎[Foo][] and [foo] and [x][foo])md",
        R"md(Paragraph
  Link href="/u" autolink=false
    Text "Foo"
  Text " and "
  Link href="/u" autolink=false
    Text "foo"
  Text " and "
  Link href="/u" autolink=false
    Text "x"
)md"},
    {R"md(<div>⏎# Title⏎</div>)md",
        R"md(Heading level=1
  Text "Title"
)md"},
    {R"md(<p align='center'>Hello</p>)md",
        R"md(Paragraph
  Text "Hello"
)md"},
    {R"md(<script>alert(1)</script> after)md",
        R"md(Paragraph
  Text "after"
)md"},
    {R"md(<script>⏎x)md",
        R"md(Paragraph
  Text "<script>\nx"
)md"},
    {R"md(<br>)md", R"md()md"},
    {R"md(<hr>)md",
        R"md(HorizontalRule
)md"},
    {R"md(<hr> text)md",
        R"md(Paragraph
  Text "<hr> text"
)md"},
    {R"md(<input type='checkbox' checked> Done)md",
        R"md(Checkbox checked=true
  Text "Done"
)md"},
    {R"md(<input type='radio'> r)md",
        R"md(Paragraph
  Text "<input type='radio'> r"
)md"},
    {R"md(<h3>A *b*</h3>)md",
        R"md(Heading level=3
  Text "A "
  Italic
    Text "b"
)md"},
    {R"md(<ol start='4'><li>a</li><li>b</li></ol>)md",
        R"md(OrderedList start=4
  item 4
    Text "a"
  item 5
    Text "b"
)md"},
    {R"md(<ul><li>a<ul><li>b</li></ul></li></ul>)md",
        R"md(UnorderedList
  item
    Text "a"
    UnorderedList
      item
        Text "b"
)md"},
    {R"md(<pre><code class='language-json'>{}⏎</code></pre>)md",
        R"md(CodeBlock language="json" closed=true code="{}"
)md"},
    {R"md(<pre>a &lt; b</pre>)md",
        R"md(CodeBlock language="" closed=true code="a < b"
)md"},
    {R"md(<table><tr><td>a</td><td>b</td></tr></table>)md",
        R"md(CustomBlock type=vellum.html closed=true
  element tag=table block=true attrs=[] content="<tr><td>a</td><td>b</td></tr>"
    CustomBlock type=vellum.html closed=true
      element tag=tr block=true attrs=[] content="<td>a</td><td>b</td>"
        CustomBlock type=vellum.html closed=true
          element tag=td block=false attrs=[] content="a"
            Text "a"
        CustomBlock type=vellum.html closed=true
          element tag=td block=false attrs=[] content="b"
            Text "b"
)md"},
    {R"md(<table><caption>C</caption><td>a</td><tbody></tbody></table>)md",
        R"md(CustomBlock type=vellum.html closed=true
  element tag=table block=true attrs=[] content="<caption>C</caption><td>a</td><tbody></tbody>"
    CustomBlock type=vellum.html closed=true
      element tag=caption block=false attrs=[] content="C"
        Text "C"
    CustomBlock type=vellum.html closed=true
      element tag=tr block=true attrs=[] content="a</td>"
        CustomBlock type=vellum.html closed=true
          element tag=td block=false attrs=[] content="a"
            Text "a"
)md"},
    {R"md(<div><div>x</div></div>)md",
        R"md(Paragraph
  Text "x"
)md"},
    {R"md(<blockquote>⏎<blockquote>x</blockquote>⏎</blockquote>)md",
        R"md(BlockQuote
  BlockQuote
    Paragraph
      Text "x"
)md"},
    {R"md(<table>⏎<tr><td>a</td></tr>⏎more)md",
        R"md(CustomBlock type=vellum.html closed=false
  element tag=table block=true attrs=[] content="<tr><td>a</td></tr>\nmore"
    CustomBlock type=vellum.html closed=true
      element tag=tr block=true attrs=[] content="<td>a</td>"
        CustomBlock type=vellum.html closed=true
          element tag=td block=false attrs=[] content="a"
            Text "a"
)md"},
    {R"md(<div align='center'>**Hi**</div>)md",
        R"md(Paragraph
  Bold
    Text "Hi"
)md"},
    {R"md(<svg width='10'><circle r='1'/></svg>)md",
        R"md(CustomBlock type=vellum.html closed=true
  element tag=svg block=true attrs=[width="10"] content="<circle r='1'/>"
)md"},
    {R"md(<details>⏎<summary>More</summary>⏎Body⏎</details>)md",
        R"md(Paragraph
  Text "More\nBody"
)md"},
    {R"md(<!-- c⏎d -->⏎para)md",
        R"md(Paragraph
  Text "para"
)md"},
    {R"md(<!-- never closed⏎a⏎b)md", R"md()md"},
    {R"md(<!-- c --> tail)md",
        R"md(Paragraph
  Text " tail"
)md"},
    {R"md(<h2>Head</h2> after)md",
        R"md(Heading level=2
  Text "Head"
Paragraph
  Text "after"
)md"},
    {R"md(para⏎<div>x</div>)md",
        R"md(Paragraph
  Text "para"
Paragraph
  Text "x"
)md"},

};

TEST(BlockParser, TableOfCases)
{
    for (const auto &c : kBlockCases) EXPECT_EQ(mdtest::doc(c.input), c.dump) << "input: " << c.input;
}

TEST(BlockParser, EmptyTextGivesEmptyDocument)
{
    const auto d =
        vellum::parseDocument(QString(), vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    EXPECT_TRUE(d.blocks.empty());
}

TEST(BlockParser, DocumentLinesNormaliseBreaks)
{
    EXPECT_EQ(vellum::documentLines(QStringLiteral("a\r\nb\rc\n")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(vellum::documentLines(QString()), QStringList{QString()});
    EXPECT_EQ(vellum::documentLines(QStringLiteral("x\u0000y")), QStringList{QStringLiteral("x\uFFFDy")});
    EXPECT_EQ(mdtest::doc("a\r\nb"), mdtest::doc("a\nb"));
}

TEST(BlockParser, FormulaTailStartsNextParagraph)
{
    // The text after a closing "\]" on its own line is kept, not dropped.
    EXPECT_EQ(mdtest::doc("\\[⏎a+b⏎\\] tail⏎more"), "BlockLatex \"a+b\"\nParagraph\n  Text \"tail\\nmore\"\n");
    EXPECT_EQ(mdtest::doc("\\[⏎a+b⏎\\]⏎next"), "BlockLatex \"a+b\"\nParagraph\n  Text \"next\"\n");
}

TEST(BlockParser, UnclosedFormulaIsNotRetriedOnLaterLines)
{
    // No "\]" anywhere after the first line: every later "\[" line is plain text too.
    EXPECT_EQ(mdtest::doc("\\[ x⏎⏎\\[ y"), "Paragraph\n  Text \"[ x\"\nParagraph\n  Text \"[ y\"\n");
}

int quoteDepth(const vellum::MdNodes &blocks)
{
    int depth = 0;
    const vellum::MdNodes *level = &blocks;
    while (!level->empty()) {
        auto q = vellum::mdAs<vellum::MdBlockQuote>(level->front());
        if (!q) break;
        ++depth;
        level = &q->children;
    }
    return depth;
}

TEST(BlockParser, QuoteNestingIsBounded)
{
    const QString deep = QString(QStringLiteral("> ")).repeated(5000) + QStringLiteral("x");
    const auto d = vellum::parseDocument(deep, vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    EXPECT_EQ(quoteDepth(d.blocks), vellum::kMaxBlockDepth - 1);
    // Ordinary nesting is untouched.
    const auto three = vellum::parseDocument(
        QStringLiteral("> > > x"), vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    EXPECT_EQ(quoteDepth(three.blocks), 3);
}

TEST(BlockParser, ListNestingIsBoundedAndDeeperMarkersStayText)
{
    QString text;
    for (int i = 0; i < 600; ++i) text += QString(i * 2, QLatin1Char(' ')) + QStringLiteral("- item\n");
    const auto d = vellum::parseDocument(text, vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    int depth = 0;
    const vellum::MdNodes *level = &d.blocks;
    const vellum::MdNodes *last = level;
    while (true) {
        const vellum::MdUnorderedList *list = nullptr;
        for (const auto &n : *level)
            if ((list = vellum::mdAs<vellum::MdUnorderedList>(n))) break;
        if (!list) break;
        ++depth;
        last = &list->items.back().children;
        level = last;
    }
    EXPECT_EQ(depth, vellum::kMaxBlockDepth - 1);
    // The innermost item holds the remaining markers as paragraph text.
    ASSERT_FALSE(last->empty());
    const QString dump = vellum::dumpNodes(*last);
    EXPECT_TRUE(dump.contains(QStringLiteral("- item"))) << dump.left(200).toStdString();

    const QString one = QString(QStringLiteral("- ")).repeated(4000) + QStringLiteral("x");
    const auto d2 = vellum::parseDocument(one, vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    EXPECT_FALSE(d2.blocks.empty());
}

TEST(BlockParser, ItemContentMixesInlineAndBlockNodes)
{
    const auto d = vellum::parseDocument(
        QStringLiteral("- a\n- # h"), vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    auto list = vellum::mdAs<vellum::MdUnorderedList>(d.blocks.at(0));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items[0].children.at(0)->kind, vellum::MdKind::Text);
    EXPECT_FALSE(list->items[0].number.has_value());
    EXPECT_EQ(list->items[1].children.at(0)->kind, vellum::MdKind::Heading);
}

TEST(BlockParser, SharedRuleAndBreakInstances)
{
    const auto d = vellum::parseDocument(
        QStringLiteral("***\n\n---"), vellum::MarkdownDefinitions::empty(), vellum::MarkdownHtml::defaults());
    ASSERT_EQ(d.blocks.size(), 2u);
    EXPECT_EQ(d.blocks[0].get(), d.blocks[1].get());
}

} // namespace
