// Hostile replies: random markup, cut entities, model tokens, unpaired surrogates and very
// long lines never crash the readers or the reply views, and their cost grows with the
// text's length and no faster.
#include "features/assistant/markdown_reply.h"
#include "features/assistant/reply_markup.h"
#include "features/assistant/text_direction.h"
#include "support/processor_time.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

const char* const kPieces[] = {
    "<hl>", "</hl>", "<warn>", "</warn>", "<next>", "</next>",        "<HL>",   "</Warn>", "<",  "</",  "<h",
    "<nex", "&amp;", "&quot;", "&#3",     "&am",    "]<]turn_end[>[", "]<]",    "[>[",     "**", "`",   "```",
    "\n",   "\n\n",  "# ",     "- ",      "1) ",    "| a |",          "[x](y)", "[",       "](", "psi", "ركلة",
    "压井", " ",     "\t",     "12.5",    "×"};

QString randomReply(QRandomGenerator& rng) {
  QString out;
  const int parts = int(rng.bounded(1, 60));
  for (int i = 0; i < parts; ++i) {
    const quint32 pick = rng.bounded(100);
    if (pick < 80) {
      out += QString::fromUtf8(kPieces[rng.bounded(int(std::size(kPieces)))]);
    } else if (pick < 90) {
      out += QChar(char16_t(0xD800 + rng.bounded(0x800)));  // a lone surrogate
    } else {
      out += QChar(char16_t(rng.bounded(0x20, 0xFFFF)));
    }
  }
  return out;
}

void readAll(const QString& text) {
  const ParsedReply p = parseReply(text, true);
  const ParsedReply q = parseReply(text, false);
  ASSERT_LE(q.nextSteps.size(), kMaxNextSteps);
  for (const ReplySpan& s : q.spans) {
    ASSERT_FALSE(s.text.isEmpty());
    ASSERT_FALSE(s.text.contains(QLatin1String("<hl>"), Qt::CaseInsensitive)) << text.toUtf8().toHex().toStdString();
  }
  (void)p;
  (void)plainReplyText(text);
  const QString md = MarkdownReply::fromReplyMarkup(text);
  (void)MarkdownReply::looksLikeMarkdown(text);
  (void)PlainReply::stripMarks(md);
  for (const DirectedBlock& b : splitByDirection(md, Qt::RightToLeft)) ASSERT_FALSE(b.text.trimmed().isEmpty());
}

// Shapes that make a careless reader rescan: runs of openers, brackets, blank lines,
// unclosed blocks and bars.
QString hostile(int kind, int n) {
  switch (kind) {
    case 0: return QStringLiteral("[").repeated(n);
    case 1: return QStringLiteral("<next>").repeated(n / 6);
    case 2: return QStringLiteral("<warn>").repeated(n / 6);
    case 3: return QStringLiteral("\n").repeated(n);
    case 4: return QStringLiteral(" \n").repeated(n / 2);
    case 5: return QStringLiteral("|").repeated(n);
    case 6: return QStringLiteral("**a").repeated(n / 3);
    case 7: return QStringLiteral("](").repeated(n / 2);
    case 8: return QStringLiteral("```\n").repeated(n / 4);
    default: return QStringLiteral("<hl>x").repeated(n / 5);
  }
}

}  // namespace

TEST(ReplyRobustness, TenThousandRandomRepliesAndMegabyteLines) {
  QRandomGenerator rng(20261228);
  for (int i = 0; i < 10000; ++i) {
    const QString text = randomReply(rng);
    readAll(text);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "reply " << i;
      return;
    }
  }
  // One megabyte on a single line, of plain text and of markup.
  readAll(QStringLiteral("a").repeated(1 << 20));
  readAll(QStringLiteral("<hl>a</hl>[x](").repeated((1 << 20) / 14));
  readAll(QStringLiteral("[").repeated(1 << 20));
}

TEST(ReplyRobustness, TheReplyViewTakesEveryRandomReply) {
  MarkdownReply::setLoader([](std::function<void(QString)>) {});  // never answers: the plain form throughout
  QRandomGenerator rng(7);
  MarkdownReply view(QString(), true, {});
  for (int i = 0; i < 300; ++i) view.setReply(randomReply(rng), i % 2 == 0);
  MarkdownReply::setLoader({});
  MarkdownReply::resetForTests();
}

// Timed: labelled perf, outside the default run.
TEST(ReplyRobustness, HostileShapesStayLinear) {
  for (int kind = 0; kind < 10; ++kind) {
    const QString small = hostile(kind, 20000), large = hostile(kind, 160000);
    qint64 a = 0, b = 0;
    for (int round = 0; round < 3; ++round) {
      a += testsupport::cpuMs([&] { readAll(small); });
      b += testsupport::cpuMs([&] { readAll(large); });
    }
    // Eight times the text: linear work takes about eight times as long; allow noise.
    EXPECT_LT(b, std::max<qint64>(100, 20 * a)) << "shape " << kind << ": " << a << " ms then " << b << " ms";
  }
}
