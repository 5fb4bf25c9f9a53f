// The greeting bubbles and the nudges: what is offered, in which order, and for how long.
#include "core/l10n/localization_scope.h"
#include "features/assistant/vessio_greeter.h"

#include <gtest/gtest.h>

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }
const AppLocalizations& en() { return l10n::stringsFor(nullptr); }
const QDateTime kNow = QDateTime(QDate(2026, 12, 28), QTime(9, 0), Qt::UTC);

QStringList texts(const QList<Greeting>& g) {
  QStringList out;
  for (const Greeting& x : g) out << x.text;
  return out;
}

}  // namespace

TEST(Greetings, HelloThenOffersFromHabitsAndTheLastChat) {
  // A name, no habits, no recent chat: hello and the default offer.
  const auto plain = buildGreetings(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Sam"), kNow, en(), {});
  EXPECT_EQ(texts(plain),
            (QStringList{s("Hello, Sam 👋"),
                         s("Ask me anything, or attach a photo or PDF and I'll turn it into Excel, Word or PDF")}));
  EXPECT_EQ(plain[0].action, GreetingAction::none);
  EXPECT_EQ(plain[1].action, GreetingAction::openChat);

  // No name: the profile offer, then the first habit offer.
  const auto noName = buildGreetings(std::nullopt, std::nullopt, std::nullopt, std::nullopt, kNow, en(),
                                     {QStringLiteral("/volumes"), QStringLiteral("convert")});
  ASSERT_EQ(noName.size(), 3);
  EXPECT_EQ(noName[0].text, s("Hello 👋"));
  EXPECT_EQ(noName[1].action, GreetingAction::editProfile);
  EXPECT_EQ(noName[2], (Greeting{s("You often use Hole Volumes. Open it?"), GreetingAction::openRoute, s("/volumes")}));

  // Two habits and a recent chat: the continue offer falls outside the three.
  const auto full =
      buildGreetings(kNow.addDays(-1), QStringLiteral("c1"), QStringLiteral("kill sheet"), QStringLiteral("Sam"), kNow,
                     en(), {QStringLiteral("convert"), QStringLiteral("/kill_sheet")});
  EXPECT_EQ(texts(full), (QStringList{s("Hello, Sam 👋"), s("Got a photo or file to convert? Tap and attach it"),
                                      s("You often use Kill Sheet. Open it?")}));

  // A route without a label adds nothing; the continue offer stands in for the default.
  const auto resume = buildGreetings(kNow.addDays(-6), QStringLiteral("c9"), QStringLiteral("  pit gain  "),
                                     QStringLiteral("Sam"), kNow, en(), {QStringLiteral("/nowhere")});
  ASSERT_EQ(resume.size(), 2);
  EXPECT_EQ(resume[1], (Greeting{s("Continue where you left off: “pit gain”"), GreetingAction::openSession, s("c9")}));
}

TEST(Greetings, ThePreviewIsCutAndOldChatsAreNotOffered) {
  auto continueText = [](const QString& preview, QDateTime created) {
    const auto g = buildGreetings(created, QStringLiteral("c"), preview, QStringLiteral("A"), kNow, en(), {});
    return g.size() > 1 && g[1].action == GreetingAction::openSession ? g[1].text : QString();
  };
  const QString exact48 = QStringLiteral("x").repeated(48);
  EXPECT_EQ(continueText(exact48, kNow.addDays(-1)), s("Continue where you left off: “") + exact48 + s("”"));
  const QString p49 = QStringLiteral("y").repeated(46) + QStringLiteral(" zz");
  EXPECT_EQ(continueText(p49, kNow.addDays(-1)),
            s("Continue where you left off: “") + QStringLiteral("y").repeated(46) + s("…”"));
  const QString q49 = QStringLiteral("q").repeated(49);
  EXPECT_EQ(continueText(q49, kNow.addDays(-1)),
            s("Continue where you left off: “") + QStringLiteral("q").repeated(47) + s("…”"));
  EXPECT_EQ(continueText(QStringLiteral("old"), kNow.addDays(-7)), QString());
  EXPECT_EQ(continueText(QStringLiteral("old"), kNow.addDays(-7).addSecs(60)), s("Continue where you left off: “old”"));
  EXPECT_EQ(continueText(QStringLiteral("   "), kNow), QString());
}

TEST(Greetings, BubblesStayLongerForLongerTexts) {
  for (const auto& [text, ms] : std::vector<std::pair<QString, int>>{{QStringLiteral("two words"), 3000},
                                                                     {QStringLiteral("a b c d e"), 3900},
                                                                     {QStringLiteral("w ").repeated(15) + "w", 7000},
                                                                     {QStringLiteral("w ").repeated(40), 7000},
                                                                     {QStringLiteral("one"), 3000}})
    EXPECT_EQ(greetingDurationMs(text), ms) << text.toStdString();
}

TEST(Nudges, ScreenAndGenericNudgesAlternateOnALabelledScreen) {
  const QString label = s("Trip Sheet");
  const QString S1 = s("Working on Trip Sheet? I can fill it in for you"),
                S2 = s("Questions about Trip Sheet? Tap and ask me"),
                S3 = s("Have the data on paper? Send me a photo and I'll fill Trip Sheet");
  const QString G1 = s("Need a hand? Ask me anything about drilling"),
                G2 = s("Got a photo of a sheet? I can read it and fill the app for you"),
                G3 = s("I can turn a photo or PDF into Excel, Word or PDF"),
                G4 = s("Stuck on a calculation? Give me the numbers and I'll fill the screen"),
                G5 = s("Need a report or a file? Just ask me");
  QStringList seq;
  for (int n = 0; n < 12; ++n) seq << buildNudge(n, QStringLiteral("/trip_sheet"), en()).text;
  EXPECT_EQ(seq, (QStringList{S1, G1, S2, G2, S3, G3, S1, G4, S2, G5, S3, G1}));
  QStringList plain;
  for (int n = 0; n < 6; ++n) plain << buildNudge(n, std::nullopt, en()).text;
  EXPECT_EQ(plain, (QStringList{G1, G2, G3, G4, G5, G1}));
  EXPECT_EQ(buildNudge(3, QStringLiteral("/settings"), en()).text, G4);  // an unlabelled screen
  EXPECT_EQ(buildNudge(0, std::nullopt, en()).action, GreetingAction::openChat);
}
