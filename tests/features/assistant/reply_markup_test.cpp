// Reading the reply markup: spans, next steps, plain text and the Markdown form.
#include "features/assistant/markdown_reply.h"
#include "features/assistant/reply_markup.h"

#include <gtest/gtest.h>

namespace {

using K = ReplySpanKind;

// Decodes the literal as UTF-8, so the bullet and the warning sign in the expected texts compare
// as characters, not as bytes.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// One row of the table: the raw reply, whether it is still arriving, and the exact spans expected.
// Neighbouring spans of one kind stay separate, as "a" and "b" do in the `<hl>a</warn>b` row.
struct SpanCase {
  const char* text;
  bool streaming;
  std::vector<std::pair<const char*, K>> spans;
};

}  // namespace

TEST(ReplyMarkup, SpansFollowTheLatestOpeningTagAndNeverShowTags) {
  const std::vector<SpanCase> cases = {
      {"", false, {}},
      {"Kill mud weight is <hl>12.5 ppg</hl>.",
       false,
       {{"Kill mud weight is ", K::plain}, {"12.5 ppg", K::highlight}, {".", K::plain}}},
      {"<HL>x</Hl>", false, {{"x", K::highlight}}},
      {"</warn>Check the pit", false, {{"Check the pit", K::plain}}},
      {"<warn>Well is flowing", false, {{"Well is flowing", K::warning}}},
      {"<hl>a<warn>b</warn>c</hl>", false, {{"a", K::highlight}, {"b", K::warning}, {"c", K::plain}}},
      {"<hl>a</warn>b",
       false,
       {{"a", K::highlight}, {"b", K::highlight}}},  // a closer of the other kind changes nothing
      {"Result: <hl>12", true, {{"Result: ", K::plain}, {"12", K::highlight}}},
      {"Result: <h", true, {{"Result: ", K::plain}}},
      {"Result: <h", false, {{"Result: <h", K::plain}}},
      {"Result: </war", true, {{"Result: ", K::plain}}},
      {"5 <3", true, {{"5 <3", K::plain}}},  // a digit is not a tag letter
      {"&lt;hl&gt;", false, {{"&lt;hl&gt;", K::plain}}},
      {"&amp;quot; &quot;a&#39;", false, {{"&quot; \"a'", K::plain}}},
      {"a]<]turn_end[>[b", false, {{"ab", K::plain}}},
      {"a]<]a b[>[", false, {{"a]<]a b[>[", K::plain}}},
      {"Text  \n", false, {{"Text  \n", K::plain}}},  // no steps: trailing space stays
  };
  // The expectation in this loop is not fatal, so a failing row prints its input and the later
  // rows still run.
  for (const SpanCase& c : cases) {
    const ParsedReply r = parseReply(s(c.text), c.streaming);
    QList<ReplySpan> want;
    for (const auto& [t, k] : c.spans) want << ReplySpan{s(t), k};
    EXPECT_EQ(r.spans, want) << c.text;
  }
}

// A lone high surrogate is not valid UTF-16, and s() cannot supply one from UTF-8, so the text is
// put together from a QChar. The bad unit must come out as U+FFFD while the tags on both sides of
// it are still recognised.
TEST(ReplyMarkup, ALoneSurrogateDoesNotTurnTheTagsIntoText) {
  const QString text =
      QStringLiteral("<hl>12.5 ppg</hl> ") + QChar(char16_t(0xD800)) + QStringLiteral("<next>Save</next>");
  const ParsedReply r = parseReply(text);
  // Fatal, because the next lines index the list.
  ASSERT_EQ(r.spans.size(), 2);
  EXPECT_EQ(r.spans[0], (ReplySpan{QStringLiteral("12.5 ppg"), K::highlight}));
  // The space survives although a step was taken out after it: the replacement character now ends
  // the text, so the space is not trailing.
  EXPECT_EQ(r.spans[1].text, QStringLiteral(" ") + QChar(char16_t(0xFFFD)));
  EXPECT_EQ(r.nextSteps, QStringList{QStringLiteral("Save")});
  EXPECT_EQ(MarkdownReply::fromReplyMarkup(text), QStringLiteral("**12.5 ppg** ") + QChar(char16_t(0xFFFD)));
}

TEST(ReplyMarkup, NextStepsAreTakenOutKeptToThreeAndCleaned) {
  // The fourth step is missing from the list and from the text too: the only span left is "Go", so
  // steps over the limit are dropped, not shown as prose.
  const ParsedReply four = parseReply(s("Go<next>A</next><next>B</next><next>C</next><next>D</next>"));
  EXPECT_EQ(four.nextSteps, (QStringList{"A", "B", "C"}));
  ASSERT_EQ(four.spans.size(), 1);
  EXPECT_EQ(four.spans[0].text, s("Go"));

  const ParsedReply blank = parseReply(s("Go <next>   </next>"));
  EXPECT_TRUE(blank.nextSteps.isEmpty());
  EXPECT_EQ(blank.spans.value(0).text, s("Go"));  // a block was taken: trailing space goes

  // Style tags inside a step are removed and their words kept, since a step is a plain string with
  // no spans.
  EXPECT_EQ(parseReply(s("<next><hl>Fill it into my tally</hl></next>")).nextSteps,
            QStringList{s("Fill it into my tally")});
  EXPECT_EQ(parseReply(s("<NEXT>x</Next>")).nextSteps, QStringList{s("x")});

  // With no closer, the step runs from the first opening tag to the end of the text. The second
  // opening tag does not start a new step; it stays as literal text inside the first.
  const ParsedReply unclosed = parseReply(s("Go\n<next>A\n<next>B"));
  EXPECT_EQ(unclosed.nextSteps, QStringList{s("A\n<next>B")});

  // An unfinished step already counts while streaming.
  EXPECT_EQ(parseReply(s("Go\n<next>Sav"), true).nextSteps, QStringList{s("Sav")});
}

TEST(ReplyMarkup, PlainTextListsTheStepsAsBullets) {
  EXPECT_EQ(plainReplyText(s("Done.\n<next>Save it</next>")), s("Done.\n\n• Save it"));
  // The line breaks between and after the step blocks vanish. The body is trimmed to "Done.", one
  // blank line follows, and then there is one bullet per line.
  EXPECT_EQ(plainReplyText(s("Done.\n<next>Save it</next>\n<next>Export as PDF</next>\n")),
            s("Done.\n\n• Save it\n• Export as PDF"));
  EXPECT_EQ(plainReplyText(s("<warn>Stop</warn> the pump")), s("Stop the pump"));
  // QString's == treats null and empty as equal, so this row does not tell which of the two comes
  // back.
  EXPECT_EQ(plainReplyText(QString()), QString());
}

TEST(ReplyMarkup, MarkdownFormMakesStylesBoldAndDropsSteps) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"", ""},
      {"<warn>   </warn>Go", "Go"},
      {"<warn>Stop</warn> now", "⚠️ **Stop** now"},
      {"Answer <next>More</next>", "Answer"},
      {"Mud <hl> 12.5 ppg </hl>", "Mud **12.5 ppg**"},
      {"<warn>Close <hl>BOP</hl></warn>", "⚠️ **Close **BOP****"},  // warnings first, highlight inside
      {"<warn>Unclosed to the end", "⚠️ **Unclosed to the end**"},
      {"Result: <h", "Result:"},                   // a cut-off tag goes whether or not the reply streams
      {"a</hl>b ]<]tok[>[", "a</hl>b ]<]tok[>["},  // stray closers and tokens stay in this form
      {"&quot;x&quot;", "\"x\""},
  };
  // This form differs from the spans of parseReply. Padding inside a tag is dropped so that the
  // stars touch the words: `<hl> 12.5 ppg </hl>` gives `**12.5 ppg**`. A style around blanks
  // leaves nothing behind, not even the warning sign. Stray closers and tokens, which parseReply
  // removes, pass through unchanged.
  for (const auto& [in, out] : cases) EXPECT_EQ(MarkdownReply::fromReplyMarkup(s(in)), s(out)) << in;
}

TEST(ReplyMarkup, TheMarkdownTestKnowsEachMark) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Use **12.5 ppg** mud", true},
      {"Use *12.5 ppg* mud", false},
      {"#Title", false},
      {"# Title", true},
      {"- item", true},
      {"2) step", true},
      {"| a | b |", true},
      {"`x`", true},
      {"[guide](guide.pdf)", true},
      {"a ``` b", true},
      {"[a b](c d)", false},
      {"[](x)", false},
      {"[a[](b)", true},
      {"[[[[", false},
      {"plain words. 5 - 3", false},
      {"line\n   - item", true},
      {"1.5 bbl", false},
      {"[x]\n(y)", false},
  };
  // A mark counts only in its full shape. A heading or list marker needs a space after it, so
  // "#Title" and "1.5 bbl" fail, while an indented "- item" on a later line passes. A link needs a
  // label, a target without spaces and no gap between the two brackets. Single stars do not count.
  for (const auto& [text, md] : cases) EXPECT_EQ(MarkdownReply::looksLikeMarkdown(s(text)), md) << text;
}
