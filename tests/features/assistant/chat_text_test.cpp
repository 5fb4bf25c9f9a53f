// The chat's small texts: transcript, file sizes, attach steps, result numbers, size classes.
#include "features/assistant/chat_text.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
// Decodes as UTF-8 because the cases hold text outside ASCII, such as the ellipsis and the Arabic
// step.
QString s(const char* utf8) { return QString::fromUtf8(utf8); }
// Sets only the role and the text; tests that need files add them to the returned message.
ChatMessage msg(ChatRole role, const char* text) {
  ChatMessage m;
  m.role = role;
  m.content = s(text);
  return m;
}
}  // namespace

TEST(ChatTranscript, UserAndAssistantWithFilesToolMessagesLeaveNoTrace) {
  ChatMessage hi = msg(ChatRole::user, " Hi ");
  AttachedFile tally;
  tally.name = QStringLiteral("tally.xlsx");
  hi.fileAttachments << tally;
  ChatMessage done = msg(ChatRole::assistant, "Done.");
  // The tool message and the blank assistant message drop out whole, leaving no label or extra
  // blank line. The passed label names the user's turns only, the text is trimmed, and each file
  // name stands in brackets on its own line.
  EXPECT_EQ(chatTranscript({hi, msg(ChatRole::tool, "Filling form…"), msg(ChatRole::assistant, "  "), done}, s("You")),
            s("You:\nHi\n[tally.xlsx]\n\nVessio:\nDone."));
  // A reply without text still counts when it offers a file.
  ChatMessage fileOnly = msg(ChatRole::assistant, "");
  fileOnly.exportableFiles << ChatFile{QStringLiteral("kill.pdf"), {}, {}};
  EXPECT_EQ(chatTranscript({fileOnly}, s("Vous")), s("Vessio:\n[kill.pdf]"));
  EXPECT_EQ(chatTranscript({}, s("You")), QString());
}

TEST(PendingFileSize, FromBase64PaddingOrTheExtractedText) {
  AttachedFile f;
  // 1368 characters are 342 groups of four, so 1026 bytes, less one for the single padding sign:
  // 1025. With two signs it is 1024.
  f.base64 = QStringLiteral("A").repeated(1367) + QStringLiteral("=");
  EXPECT_EQ(attachmentBytes(f), 1025);
  f.base64 = QStringLiteral("A").repeated(1366) + QStringLiteral("==");
  EXPECT_EQ(attachmentBytes(f), 1024);
  f.base64 = QStringLiteral("AAAA");
  EXPECT_EQ(attachmentBytes(f), 3);
  f.base64.clear();
  f.extractedText = QStringLiteral("x").repeated(2000);
  EXPECT_EQ(attachmentBytes(f), 2000);
  // With neither base64 nor extracted text the size is 0.
  f.extractedText.reset();
  EXPECT_EQ(attachmentBytes(f), 0);
}

TEST(AttachSteps, StepsThatAskForAFile) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"Attach the empty pipe tally sheet", true},
      {"re-upload the photo", true},
      {"Send me the PDF", true},
      {"ارفع الصورة", true},
      {"add my tally sheet", true},
      {"  Upload  ", true},
      {"Attachment list", false},
      {"Add the 7 BHA tools that were left out", false},
      {"Send the report", false},
      {"Explain the upload", false},
  };
  // The failing step is printed, since all cases share this one expectation.
  for (const auto& [step, yes] : cases) EXPECT_EQ(isAttachStep(s(step)), yes) << step;
}

TEST(ResultNumbers, FourSignificantDigitsBelowOneElseTwoDecimals) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.052, "0.052"},      {0.5, "0.5"},           {-0.25, "-0.25"},
      {0.99999, "1"},        {1.234e-7, "1.234e-7"}, {0, "0.00"},
      {12.345, "12.35"},     {1500, "1500.00"},      {0.1, "0.1"},
      {0.123456, "0.1235"},  {-0.0005, "-0.0005"},   {1, "1.00"},
      {-3, "-3.00"},         {1e21, "1e+21"},        {std::numeric_limits<double>::infinity(), "Infinity"},
      {std::nan(""), "NaN"},
  };
  // The form is chosen before rounding: 0.99999 is below one, so it rounds to "1" and not "1.00".
  // Zero takes the two-decimal form, and the sign plays no part in the choice.
  for (const auto& [x, text] : cases) EXPECT_EQ(resultNumber(x), s(text)) << x;
  EXPECT_EQ(resultKeyText(QStringLiteral("kill_mud_weight_ppg")), s("Kill Mud Weight Ppg"));
  // Only the first letter of a word is raised and the rest stay as they are, so an abbreviation
  // survives.
  EXPECT_EQ(resultKeyText(QStringLiteral("ICP")), s("ICP"));
  // Each underscore becomes its own space, so a double one leaves two.
  EXPECT_EQ(resultKeyText(QStringLiteral("a__b")), s("A  B"));
  EXPECT_EQ(resultKeyText(QString()), QString());
}

TEST(PanelLayout, SizeClasses) {
  // One pixel under both limits; 420 by 600 itself already counts as large.
  const AgentPanelLayout small = AgentPanelLayout::of({419, 599});
  EXPECT_TRUE(small.compact);
  EXPECT_TRUE(small.narrow);
  const AgentPanelLayout big = AgentPanelLayout::of({420, 600});
  EXPECT_FALSE(big.compact);
  EXPECT_FALSE(big.narrow);
  EXPECT_FALSE(AgentPanelLayout::of({400, 219}).showHeader);
  EXPECT_TRUE(AgentPanelLayout::of({400, 220}).showHeader);
  // The three heights fit a 22% share held between 36 and 120: 100 would give 22 and is raised to
  // 36, 400 gives 88, and 1000 would give 220 and is cut to 120.
  EXPECT_DOUBLE_EQ(AgentPanelLayout::of({400, 100}).inputMaxHeight, 36);
  EXPECT_DOUBLE_EQ(AgentPanelLayout::of({400, 400}).inputMaxHeight, 88);
  EXPECT_DOUBLE_EQ(AgentPanelLayout::of({400, 1000}).inputMaxHeight, 120);
}

TEST(HistoryAge, WholeUnitsThenTheDate) {
  // The present is passed in, so the results don't depend on the day the test runs.
  const QDateTime now(QDate(2025, 11, 20), QTime(12, 0), Qt::UTC);
  const struct {
    // Negative means a time ahead of now, which reads "Just now" like the first minute.
    qint64 secondsAgo;
    const char* shown;
  } cases[] = {
      {59, "Just now"},  {-300, "Just now"},        {60, "1m ago"},
      {3599, "59m ago"}, {90 * 60, "1h ago"},       {86399, "23h ago"},
      {86400, "1d ago"}, {7 * 86400 - 1, "6d ago"}, {17 * 86400, "3/11/2025"},  // no leading zeros
  };
  // Units are cut and not rounded: 90 minutes is "1h ago", and one second short of seven days is
  // still "6d ago".
  for (const auto& c : cases) EXPECT_EQ(historyAge(now.addSecs(-c.secondsAgo), now), s(c.shown)) << c.secondsAgo;
}
