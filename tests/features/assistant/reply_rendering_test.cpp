// Showing a reply: the plain form until the renderer is loaded, the rendered form after,
// the blocks of one direction and the table caps.
#include "core/markdown/markdown_reply.h"
#include "features/assistant/markdown_reply.h"
#include "features/assistant/text_direction.h"
#include "vellum_view/vellum.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const char* kArabic = "ركلة في البئر";
const char* kArabic2 = "أغلق البئر الآن";

// A loader the test answers by hand.
struct ManualLoader {
  // Callbacks of the loads that were started and not yet answered, oldest first.
  std::vector<std::function<void(QString)>> waiting;
  // The returned function captures this object by pointer, so it must not be called after the
  // ManualLoader is gone. TearDown replaces it while the fixture's member is still alive.
  MarkdownReply::Loader loader() {
    return [this](std::function<void(QString)> done) { waiting.push_back(std::move(done)); };
  }
  // Finishes the newest waiting load; an empty string means success. The ASSERT returns from this
  // function only, so the calling test goes on after a failure here.
  void answer(const QString& error) {
    ASSERT_FALSE(waiting.empty());
    // The callback leaves the list before it runs, so a load started from inside it can push a new
    // entry without disturbing this one.
    auto done = waiting.back();
    waiting.pop_back();
    done(error);
  }
};

// The loader, the load state and the attempt count are static in MarkdownReply and would carry
// over from one test to the next. Each test therefore starts and ends with a reset.
class ReplyRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkdownReply::resetForTests();
    MarkdownReply::setLoader(loader.loader());
  }
  void TearDown() override {
    MarkdownReply::setLoader({});
    MarkdownReply::resetForTests();
  }
  ManualLoader loader;
};

// Collects the text of the plain labels by object name at any depth below the widget. The list is
// empty if there are none.
QStringList plainBlocks(QWidget* w) {
  QStringList out;
  for (QLabel* l : w->findChildren<QLabel*>(QStringLiteral("plainReplyBlock"))) out << l->text();
  return out;
}

}  // namespace

TEST_F(ReplyRendering, PlainUntilTheRendererLoadsThenRenderedWithoutAnyAction) {
  // Building the widget is enough to start the first load; nothing has to be shown or clicked.
  MarkdownReply reply(s("## Kick\n**SIDPP** is 400 psi"), false, {});
  EXPECT_FALSE(reply.showsRendered());
  EXPECT_EQ(plainBlocks(&reply), QStringList{s("Kick\nSIDPP is 400 psi")});
  EXPECT_EQ(MarkdownReply::loadAttempts(), 1);

  // A failed load keeps the plain form; the next build tries again.
  loader.answer(QStringLiteral("unit missing"));
  EXPECT_FALSE(reply.showsRendered());
  reply.setReply(s("## Kick\n**SIDPP** is 450 psi"), false);
  EXPECT_EQ(MarkdownReply::loadAttempts(), 2);
  EXPECT_EQ(plainBlocks(&reply), QStringList{s("Kick\nSIDPP is 450 psi")});

  // A second reply on screen while the load runs does not start another.
  MarkdownReply other(s("- a"), false, {});
  EXPECT_EQ(MarkdownReply::loadAttempts(), 2);

  // One answer switches both widgets, including the one that joined while the load was already
  // running.
  loader.answer(QString());
  EXPECT_TRUE(reply.showsRendered());
  EXPECT_TRUE(other.showsRendered());
  EXPECT_NE(reply.findChild<vellum::Vellum*>(QStringLiteral("markdownReplyBlock")), nullptr);
  // No event loop runs between the answer and this check, so the plain widget must no longer be a
  // child by the time the callback returns.
  EXPECT_EQ(reply.findChild<QWidget*>(QStringLiteral("plainReply")), nullptr);
}

TEST_F(ReplyRendering, ThePlainFormDropsMarksButKeepsListsAndBars) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"## Kick\n**SIDPP** is 400 psi", "Kick\nSIDPP is 400 psi"},
      {"Use __this__ and ```code``` and `x`", "Use this and code and x"},
      {"See [the guide](https://x.com/g) now", "See the guide now"},
      {"- item *one* _two_ | bar |", "- item *one* _two_ | bar |"},
      {"   ### Deep\n####### seven", "Deep\n####### seven"},
      {"[[[[a](b)", "[[[a"},
      {"[a](b c) [d](e)", "[a](b c) d"},
  };
  // Double marks, backticks, link targets and headings of up to six # go, together with a
  // heading's indent; seven # stay, and so do single stars and underscores. A link label starts at
  // the nearest opening bracket, so `[[[[a](b)` loses one bracket and becomes `[[[a`. A target
  // with a space is no link and stays as written.
  for (const auto& [in, out] : cases) EXPECT_EQ(PlainReply::stripMarks(s(in)), s(out)) << in;
}

TEST(TextDirection, BlocksAlternateInDirection) {
  using D = Qt::LayoutDirection;
  struct Case {
    QString text;
    // Used when a block has no letter that decides. "12 / 3 = 4" and the Chinese row both take
    // this value.
    D fallback;
    QList<DirectedBlock> blocks;
  };
  const QString ar = s(kArabic), ar2 = s(kArabic2);
  const std::vector<Case> cases = {
      {ar + "\n\nKick detected\n\n" + ar2,
       Qt::LeftToRight,
       {{ar, Qt::RightToLeft}, {s("Kick detected"), Qt::LeftToRight}, {ar2, Qt::RightToLeft}}},
      {ar + "\n\n" + ar2, Qt::LeftToRight, {{ar + "\n\n" + ar2, Qt::RightToLeft}}},
      {s("psi ") + ar, Qt::RightToLeft, {{s("psi ") + ar, Qt::LeftToRight}}},      // the first letter decides
      {s("12 × 3 = 36"), Qt::RightToLeft, {{s("12 × 3 = 36"), Qt::LeftToRight}}},  // × is in the Latin range
      {s("12 / 3 = 4"), Qt::RightToLeft, {{s("12 / 3 = 4"), Qt::RightToLeft}}},
      {s("压井液密度"), Qt::RightToLeft, {{s("压井液密度"), Qt::RightToLeft}}},
      {ar + "\n\n```\n" + ar2 + "\n```\n\n" + ar,
       Qt::RightToLeft,
       {{ar, Qt::RightToLeft}, {"```\n" + ar2 + "\n```", Qt::LeftToRight}, {ar, Qt::RightToLeft}}},
      {s("Text\n```\ncode\n```"), Qt::RightToLeft, {{s("Text\n\n```\ncode\n```"), Qt::LeftToRight}}},
      {ar + "\n```\nopen fence\n\n" + ar2,
       Qt::RightToLeft,
       {{ar, Qt::RightToLeft}, {"```\nopen fence\n\n" + ar2, Qt::LeftToRight}}},
      {s("  \n\t\n"), Qt::RightToLeft, {}},
  };
  // Neighbouring blocks of one direction are merged and joined by a blank line, so the single
  // break before the fence in "Text" becomes two. A fenced block is left-to-right even when it
  // holds Arabic, and an unclosed fence takes in everything to the end, blank lines included.
  // White space alone gives no block.
  for (const Case& c : cases) EXPECT_EQ(splitByDirection(c.text, c.fallback), c.blocks) << c.text.toStdString();
}

TEST_F(ReplyRendering, ArabicEnglishArabicGivesThreeViewsAndWhiteSpaceAnEmptyBox) {
  // Starts a load with no reply on screen. It must reach the loader, or the answer below finds
  // nothing waiting. The view is built only after the load has succeeded.
  MarkdownReply::preload();
  loader.answer(QString());
  MarkdownReplyView view(s(kArabic) + "\n\n**Kick** detected\n\n" + s(kArabic2), false, {});
  const auto blocks = view.findChildren<vellum::Vellum*>(QStringLiteral("markdownReplyBlock"));
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_EQ(blocks[0]->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(blocks[1]->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(blocks[2]->layoutDirection(), Qt::RightToLeft);

  // A growing last block keeps its view (its streaming caches with it).
  view.setMarkdown(s(kArabic) + "\n\n**Kick** detected\n\n" + s(kArabic2) + " " + s(kArabic2), true);
  const auto again = view.findChildren<vellum::Vellum*>(QStringLiteral("markdownReplyBlock"));
  ASSERT_EQ(again.size(), 3);
  // Compares the widget's address, not its content: a new view with the same text would fail here.
  EXPECT_EQ(again[2], blocks[2]);

  view.setMarkdown(QStringLiteral("  \n "), false);
  EXPECT_EQ(view.blockCount(), 0);
  // A maximum size of zero keeps the empty view from taking room in a layout.
  EXPECT_EQ(view.maximumSize(), QSize(0, 0));
}

TEST(ReplyTableCaps, AHugeModelTableKeepsItsFirstColumnsAndRowsAndSaysSo) {
  // Builds a row whose cells hold their own index as text: rowOf(3) gives "0", "1", "2".
  auto rowOf = [](size_t cells) {
    vellum::CustomTableRow r;
    for (size_t i = 0; i < cells; ++i) r.fields.push_back({QString::number(i)});
    return r;
  };
  // Rows of 3, 2 and 3 cells: 3 columns, the short row padded, no note.
  std::unique_ptr<QWidget> small(markdown::replyTable({rowOf(3), rowOf(2), rowOf(3)}, {}, {}));
  // The rows bring 8 cells, and padding the short one to the widest row gives 3 × 3 = 9 labels.
  EXPECT_EQ(small->findChildren<QLabel*>(QStringLiteral("replyTableCell")).size(), 9);
  EXPECT_EQ(small->findChild<QLabel*>(QStringLiteral("replyTableCut")), nullptr);

  // Both rows come out at exactly the column cap: the long one is cut to it, and the short one is
  // fitted to the same width.
  std::unique_ptr<QWidget> wide(markdown::replyTable({rowOf(10000), rowOf(5)}, {}, {}));
  EXPECT_EQ(wide->findChildren<QLabel*>(QStringLiteral("replyTableCell")).size(),
            int(2 * markdown::kReplyTableMaxColumns));
  EXPECT_NE(wide->findChild<QLabel*>(QStringLiteral("replyTableCut")), nullptr);

  // One row over the cap, with a single cell in each, so the number of cell labels equals the
  // number of rows kept.
  std::vector<vellum::CustomTableRow> tall(markdown::kReplyTableMaxRows + 1, rowOf(1));
  std::unique_ptr<QWidget> cut(markdown::replyTable(tall, {}, {}));
  EXPECT_EQ(cut->findChildren<QLabel*>(QStringLiteral("replyTableCell")).size(), int(markdown::kReplyTableMaxRows));
  EXPECT_NE(cut->findChild<QLabel*>(QStringLiteral("replyTableCut")), nullptr);

  // Exactly at both caps nothing is cut, so the note must be absent; the limits are inclusive.
  std::vector<vellum::CustomTableRow> exact(markdown::kReplyTableMaxRows, rowOf(markdown::kReplyTableMaxColumns));
  std::unique_ptr<QWidget> full(markdown::replyTable(exact, {}, {}));
  EXPECT_EQ(full->findChild<QLabel*>(QStringLiteral("replyTableCut")), nullptr);
}
