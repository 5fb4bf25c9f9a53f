#include "agent/checks/request_check.h"

#include "agent/bridge/app_screens.h"
#include "core/utils/json.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// A request to make a file: a verb, then within ten words a file word. Two patterns, the
// English verbs and the Arabic ones, each starting at its verb rather than at any letter
// before it: over a long paste the engine then skips to the verbs' first letters instead of
// trying every verb at every character. Either matching is a match of the one pattern.
bool asksForFile(const QString& lower) {
  static const QString rest = QStringLiteral(
      R"((?:\s+\S+){0,10}?\s+(?:\S*?)(?:(?:files?|sheets?|excel|xlsx|workbooks?|spreadsheets?|tally|tallies|pdfs?|word|docx|csv|pptx|slides|powerpoint)|)"
      R"((?:ملف|ملفين|ملفات|شيت|شيتين|إكسل|اكسل|اكسيل|بي دي اف|وورد))(?:$|[^a-z]))");
  static const QStringList arabicVerbs{"اعمل", "أنشئ", "انشئ", "جهز", "جهّز", "حدث",  "حدّث",  "أضف",   "اضف",  "ادمج",
                                       "املأ", "حول",  "حوّل",  "صدر", "صدّر", "أريد", "اريد", "أحتاج", "احتاج"};
  static const QRegularExpression english(
      QStringLiteral(
          R"((?<![a-z])(?:make|create|produce|generate|build|prepare|fill|update|add|combine|merge|convert|export|need|want))") +
      rest);
  static const QRegularExpression arabic(QStringLiteral(R"((?<![a-z])(?:)") + arabicVerbs.join(u'|') + u')' + rest);
  if (english.match(lower).hasMatch()) return true;
  // The Arabic pattern is tried only where one of its verbs stands, anchored there: a
  // pattern that starts with letters beyond ASCII cannot skip ahead by itself.
  const QStringView text(lower);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x0600 || c > 0x06FF) continue;
    for (const QString& verb : arabicVerbs) {
      if (verb[0].unicode() != c || !text.mid(i).startsWith(verb)) continue;
      if (arabic.match(lower, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
              .hasMatch())
        return true;
      break;  // the anchored try covers every verb at this place
    }
  }
  return false;
}

const QRegularExpression& giveMe() {
  static const QRegularExpression re(QStringLiteral(
      R"(\b(?:give|send|return)\s+(?:me\s+)?(?:back\s+)?(?:the|a|an|my|both|another)?\s*(?:\S+\s+){0,2}?)"
      R"((?:files?|sheets?|excel|xlsx|workbooks?|spreadsheets?|tally|tallies|pdfs?)\b)"));
  return re;
}

const QRegularExpression& countPattern() {
  static const QRegularExpression re(QStringLiteral(
      R"(\b(\d|two|three|four|five|both)\s+(?:separate\s+|excel\s+|new\s+)?(files|sheets|workbooks|tallies|pdfs|documents)\b)"));
  return re;
}

// "another", "a second file", or the Arabic duals (found by a plain search: a pattern that
// holds them cannot skip ahead over a long text).
bool asksForAnother(const QString& lower) {
  static const QRegularExpression re(QStringLiteral(R"(\banother\b|\bsecond (file|sheet)\b)"));
  return lower.contains(QString::fromUtf16(u"ملفين")) || lower.contains(QString::fromUtf16(u"شيتين")) ||
         re.match(lower).hasMatch();
}

const QRegularExpression& jointsPattern() {
  static const QRegularExpression re(
      QStringLiteral(R"((\d{1,4})\s*(?:joints?|jts?|jnts?|stands?)?\s+((?:[\w/."-]+\s+){0,4}?)"
                     R"((?:casing|csg|liner|drill\s*pipe|dril+\s*pipe|d\.?p\b|hwdp|heavy\s*weight|collars?|tubing)))"));
  return re;
}

std::optional<QString> kindOf(const QString& words) {
  static const QRegularExpression hwdp(QStringLiteral(R"(hwdp|heavy\s*weight)"));
  static const QRegularExpression casing(QStringLiteral("casing|csg|liner"));
  static const QRegularExpression pipe(QStringLiteral(R"(pipe|d\.?p\b)"));
  if (hwdp.match(words).hasMatch()) return QStringLiteral("hwdp");
  if (casing.match(words).hasMatch()) return QStringLiteral("casing");
  if (pipe.match(words).hasMatch()) return QStringLiteral("drillPipe");
  return std::nullopt;
}

}  // namespace

int expectedFiles(const QString& request) {
  const QString lower = request.toLower();
  // A screen job that names no file: it mentions a screen or matches a screen's row (the
  // file check once, first: it is the cheaper one).
  if (AppScreens::isScreenJobNamingNoFile(lower)) return 0;
  const bool asks = asksForFile(lower);
  int handOvers = 0;
  for (auto it = giveMe().globalMatch(lower); it.hasNext(); it.next()) ++handOvers;
  if (!asks && handOvers == 0) return 0;
  if (const auto m = countPattern().match(lower); m.hasMatch()) {
    static const QList<std::pair<QString, int>> words{{"two", 2}, {"three", 3}, {"four", 4}, {"five", 5}, {"both", 2}};
    const QString w = m.captured(1);
    int n = w.at(0).isDigit() ? w.toInt() : 0;
    for (const auto& [word, value] : words)
      if (word == w) n = value;
    return std::clamp(n, 1, 5);
  }
  if (asksForAnother(lower)) return 2;
  return std::clamp(handOvers, 1, 3);
}

QString deliveryNudge(int expected, int delivered) {
  return QStringLiteral("You stopped before delivering. The user asked for ") + QString::number(expected) +
         QStringLiteral(" file") + (expected == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" and ") +
         (delivered != 0 ? QStringLiteral("only ") + QString::number(delivered) + QStringLiteral(" has")
                         : QStringLiteral("none has")) +
         QStringLiteral(" been delivered. Produce the missing file(s) now: ") +
         QStringLiteral(
             "use what you have; for what is missing follow the order: a checked case, else your estimate "
             "marked as one, else deliver the rest and name what is still needed") +
         QStringLiteral(
             " (follow what the user's own file already does). Flag doubtful values inside the file (a note "
             "column or red text) instead of asking. Only if a value has no safe default and the file would be "
             "wrong without it, say exactly which value in one sentence.");
}

QString screenNudge(const QString& tool) {
  return QStringLiteral("The user asked for this on the app screen, and it has not been done there. Do it now with ") +
         tool +
         QStringLiteral(
             " in ONE call (for joints use count, never list them; a combined or liner run is kind \"string\" "
             "with parts), then give the screen's numbers from the result in a short table. Do not repeat your "
             "earlier answer and do not make a file.");
}

RequestCheck::JointCounts RequestCheck::jointCounts(const QStringList& userMessages) {
  JointCounts counts;
  for (const QString& message : userMessages) {
    for (auto it = jointsPattern().globalMatch(message.toLower()); it.hasNext();) {
      const auto m = it.next();
      bool ok = false;
      const int n = m.captured(1).toInt(&ok);
      const auto kind = kindOf(m.captured(2));
      if (!ok || !kind) continue;
      auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == *kind; });
      if (at == counts.end()) counts << std::pair{*kind, n};
      else at->second = n;
    }
  }
  return counts;
}

QStringList RequestCheck::tallyDifferences(const JointCounts& asked, const Json& result) {
  QStringList out;
  if (asked.isEmpty() || !result.is_object() || result.contains("error")) return out;
  QList<std::pair<QString, QList<qint64>>> made;
  auto take = [&](const Json& m) {
    if (!m.is_object() || !m.contains("kind") || !m["kind"].is_string() || !m.contains("joints") ||
        !m["joints"].is_number())
      return;
    const double j = m["joints"].get<double>();
    if (!std::isfinite(j)) return;
    const QString kind = QString::fromStdString(m["kind"].get<std::string>());
    const qint64 n = qint64(std::clamp(std::trunc(j), -1e15, 1e15));
    auto at = std::find_if(made.begin(), made.end(), [&](const auto& e) { return e.first == kind; });
    if (at == made.end()) made << std::pair{kind, QList<qint64>{n}};
    else at->second << n;
  };
  if (result.contains("parts") && result["parts"].is_array()) {
    for (const Json& p : result["parts"]) take(p);
  } else {
    take(result);
  }
  for (const auto& [kind, count] : asked) {
    // A structured binding is captured through an init-capture: clang 14 refuses it named.
    auto at = std::find_if(made.begin(), made.end(), [&k = kind](const auto& e) { return e.first == k; });
    if (at == made.end() || at->second.contains(count)) continue;
    QStringList has;
    for (qint64 n : at->second) has << QString::number(n);
    out << (kind == u"drillPipe" ? QStringLiteral("drill pipe") : kind) + QStringLiteral(": the user asked for ") +
               QString::number(count) + QStringLiteral(" joints, the screen has ") + has.join(QStringLiteral(" and "));
  }
  return out;
}

QString RequestCheck::followUp(const QStringList& differences) {
  return QStringLiteral("The screen does not match what the user typed: ") + differences.join(QStringLiteral("; ")) +
         QStringLiteral(
             ". Fix it on the screen now in one call (the same call replaces, it never adds twice), or say "
             "plainly what differs and why. Do not repeat the rest of your answer.");
}

std::optional<QString> FollowUpGaps::noteOf(const QList<FollowUpGap>& gaps) {
  if (gaps.isEmpty()) return std::nullopt;
  if (gaps.size() == 1) return gaps.front().text;
  QStringList lines{QStringLiteral("Before you finish, fix each of these in this pass:")};
  for (qsizetype i = 0; i < gaps.size(); ++i)
    lines << QString::number(i + 1) + QStringLiteral(". ") + gaps[i].text.trimmed();
  return lines.join(u'\n');
}
