/*
 * Chooses what the assistant's bubbles say, which action and target go with each text, and how
 * long a text stays up. The functions keep no state: the caller passes in the time, the habits,
 * the last chat and the nudge counter, so equal input gives equal output. Greetings and nudges
 * both put routes into words through serviceLabel(), and a route without a label there is not
 * offered by name.
 */
#include "features/assistant/vessio_greeter.h"

#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/screen_help_texts.h"

#include <algorithm>

std::optional<QString> serviceLabel(const AppLocalizations& l, const QString& route) {
  if (route == QLatin1String("/kill_sheet")) return reportExportTexts(l).exKsLite();
  if (route == QLatin1String("/volumes")) return screenHelpTexts(l).tileHoleVolumes();
  if (route == QLatin1String("/trip_sheet")) return screenHelpTexts(l).tileTripSheet();
  if (route == QLatin1String("/datasheets")) return screenHelpTexts(l).tileDataSheets();
  if (route == QLatin1String("/mud_pumps")) return screenHelpTexts(l).tileMudPumps();
  if (route == QLatin1String("/mud_tanks")) return screenHelpTexts(l).tileMudTanks();
  if (route == QLatin1String("/formulas")) return screenHelpTexts(l).tileFormulas();
  if (route == QLatin1String("/unit_converter")) return screenHelpTexts(l).tileConverter();
  return std::nullopt;
}

// The order of appending is the order of priority, since the cap at the end cuts from the back.
// Without a name, with the habits "convert" and "/volumes" and a recent chat, five entries are
// built and the hello, the profile offer and the converter stay.
QList<Greeting> buildGreetings(std::optional<QDateTime> lastChatCreated, std::optional<QString> lastChatId,
                               std::optional<QString> lastChatPreview, std::optional<QString> name,
                               const QDateTime& now, const AppLocalizations& l, const QStringList& habits) {
  QList<Greeting> out;
  const bool named = name && !name->isEmpty();
  out << Greeting{named ? assistantChatTexts(l).vessioHello(*name) : assistantChatTexts(l).vessioHelloNoName(),
                  GreetingAction::none, std::nullopt};
  if (!named) out << Greeting{assistantChatTexts(l).vessioAddProfile(), GreetingAction::editProfile, std::nullopt};
  // Marks where the offers begin; if the list has not grown past this by the end, the default
  // offer is added.
  const qsizetype opening = out.size();
  for (const QString& key : habits) {
    if (key == QLatin1String("convert")) {
      out << Greeting{assistantChatTexts(l).vessioOfferConvert(), GreetingAction::openChat, std::nullopt};
    } else if (const auto label = serviceLabel(l, key)) {
      // A habit key without a label is skipped, so it does not hold back the default offer.
      out << Greeting{assistantChatTexts(l).vessioOfferService(*label), GreetingAction::openRoute, key};
    }
  }
  // A missing preview and one of blanks only both become empty here, which rules out the continue
  // offer.
  QString preview = lastChatPreview.value_or(QString()).trimmed();
  // "Fewer than 7 whole days": a chat of exactly 7 days ago no longer counts.
  const bool recent =
      lastChatCreated && lastChatCreated->isValid() && lastChatCreated->msecsTo(now) < qint64(7) * 24 * 3600 * 1000;
  if (lastChatId && !preview.isEmpty() && recent) {
    if (preview.size() > kPreviewShown) {
      // One place is left for the ellipsis: 48 characters stay whole, 49 become at most 47 plus
      // the ellipsis.
      preview = preview.left(kPreviewShown - 1);
      while (!preview.isEmpty() && preview.back().isSpace()) preview.chop(1);
      preview += QStringLiteral("…");
    }
    out << Greeting{assistantChatTexts(l).vessioOfferContinue(preview), GreetingAction::openSession, *lastChatId};
  }
  if (out.size() == opening)
    out << Greeting{assistantChatTexts(l).vessioOfferDefault(), GreetingAction::openChat, std::nullopt};
  while (out.size() > kMaxGreetings) out.removeLast();
  return out;
}

// With a label, n = 0, 2, 4 give screen texts 1, 2, 3 and n = 1, 3, 5 give generic texts 1, 2, 3;
// n = 6 is back at screen text 1.
Greeting buildNudge(int n, std::optional<QString> topRoute, const AppLocalizations& l) {
  // A negative n would give a negative remainder and index before the array.
  n = std::max(n, 0);
  const QString generic[] = {assistantPanelTexts(l).vessioNudge1(), assistantPanelTexts(l).vessioNudge2(),
                             assistantPanelTexts(l).vessioNudge3(), assistantPanelTexts(l).vessioNudge4(),
                             assistantPanelTexts(l).vessioNudge5()};
  const std::optional<QString> label = topRoute ? serviceLabel(l, *topRoute) : std::nullopt;
  QString text;
  if (!label) {
    text = generic[n % 5];
  } else if (n % 2 == 0) {
    const int i = (n / 2) % 3;
    text = i == 0   ? assistantPanelTexts(l).vessioNudgeScreen1(*label)
           : i == 1 ? assistantPanelTexts(l).vessioNudgeScreen2(*label)
                    : assistantPanelTexts(l).vessioNudgeScreen3(*label);
  } else {
    text = generic[((n - 1) / 2) % 5];
  }
  return Greeting{text, GreetingAction::openChat, std::nullopt};
}

int greetingDurationMs(const QString& text) {
  // Empty parts count too, so an empty text is one word. Up to 2 words give 3000 ms, 15 give 6900,
  // and from 16 on the cap of 7000 holds.
  const int words = int(text.split(QLatin1Char(' ')).size());
  return std::clamp(2400 + 300 * words, 3000, 7000);
}
