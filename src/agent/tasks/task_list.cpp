/*
 * Reads a request into a checklist, puts that checklist into words, and later reports which of its
 * items were met. of() finds counts and wishes by pattern in the lowercased request, and the later
 * methods only read the fields it set. Most of the tally items depend on the screen tool, so that
 * field is filled first.
 */
#include "agent/tasks/task_list.h"

#include "agent/bridge/app_screens.h"
#include "agent/checks/request_check.h"
#include "agent/checks/turn_proof.h"

#include <QRegularExpression>

namespace {

// Takes a single digit or a word from two to five, with at most one word before the noun: "3
// casing tallies" gives 3, while "12 tallies" gives no match.
const QRegularExpression& countPattern() {
  static const QRegularExpression re(
      QStringLiteral(R"(\b(\d|two|three|four|five)\s+(?:\w+\s+)?(?:tall(?:y|ies)|bhas?|strings?)\b)"));
  return re;
}
// The Arabic words stand without \b, because by default Qt's \b knows only ASCII word characters.
const QRegularExpression& combinedPattern() {
  static const QRegularExpression re(QStringLiteral(R"(\bcombin|\bliner run|\bcasing run|\bstring\b|مجمع|سلسلة)"));
  return re;
}
const QRegularExpression& savePattern() {
  static const QRegularExpression re(QStringLiteral(R"(\bsav(e|ed|ing)\b|احفظ|حفظ)"));
  return re;
}

int countOf(const QString& word) {
  if (word == u"two") return 2;
  if (word == u"three") return 3;
  if (word == u"four") return 4;
  if (word == u"five") return 5;
  return word.toInt();
}

}  // namespace

TaskList TaskList::of(int filesAskedFor, const QString& request, const std::optional<QString>& screenTool,
                      const QStringList& userMessages) {
  TaskList t;
  const QString lower = request.toLower();
  t.screenTool_ = screenTool;
  if (const auto m = countPattern().match(lower); m.hasMatch()) t.count_ = countOf(m.captured(1));
  // tally() reads screenTool_, and the next lines read count_, so both must be set by now. A count
  // of 2 makes the request combined even without such a word.
  if (t.tally()) {
    t.jointCounts_ = RequestCheck::jointCounts(userMessages);
    t.combined_ = combinedPattern().match(lower).hasMatch() || t.count_ > 1;
  }
  // A tally is to be saved whether or not the user says so.
  t.save_ = t.tally() || savePattern().match(lower).hasMatch();
  t.files_ = filesAskedFor;
  return t;
}

// combined_ needs no test, since it is set only with a screen tool; a save word alone leaves the
// list empty.
bool TaskList::isEmpty() const { return !screenTool_ && count_ == 0 && jointCounts_.isEmpty() && files_ == 0; }

QString TaskList::brief() const {
  if (isEmpty()) return {};
  QStringList parts;
  if (screenTool_) {
    for (const VessioScreen& row : AppScreens::rows())
      if (row.tool == screenTool_) {
        parts << QStringLiteral("on the app screen (%1) with %2").arg(row.id, *screenTool_);
        break;
      }
  }
  if (count_ > 0) parts << QStringLiteral("%1 things").arg(count_);
  for (const auto& [kind, n] : jointCounts_) parts << QStringLiteral("%1 joints of %2").arg(n).arg(kind);
  if (combined_) parts << QStringLiteral("combined into one string");
  if (save_ && tally()) parts << QStringLiteral("saved in BHA & Tallies");
  if (files_ > 0) parts << QStringLiteral("%1 file%2").arg(files_).arg(files_ == 1 ? QString() : QStringLiteral("s"));
  return parts.join(QStringLiteral(", "));
}

// Lists only what was asked for, so an empty list gives an empty result.
TaskList::Met TaskList::met(const QStringList& differences, int filesDelivered, const TurnProof& proof,
                            const std::optional<QString>& screenToolUsed) const {
  Met out;
  if (screenTool_) out.append({QStringLiteral("screen"), screenToolUsed.has_value()});
  if (!jointCounts_.isEmpty()) out.append({QStringLiteral("counts"), differences.isEmpty()});
  if (combined_) out.append({QStringLiteral("combined"), proof.proves(Claim::combined)});
  if (save_ && tally()) out.append({QStringLiteral("saved"), proof.proves(Claim::saved)});
  if (files_ > 0) out.append({QStringLiteral("files"), filesDelivered >= files_});
  return out;
}
