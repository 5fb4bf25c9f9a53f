/*
 * Turns the JSON trace of an assistant turn into short signal codes and into a readable account of
 * what fell short, both resting on the guard names in the trace. It also recognises a user's
 * refusal in several languages, keeps the help-improve preference, and announces undone work
 * through one shared signal object.
 */
#include "agent/bridge/school_signals.h"

#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// A value that is not a string is given as its JSON text, so the number 12 reads as "12".
QString textOf(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  return json::toQ(v.dump());
}

QStringList guardsOf(const Json& trace) {
  QStringList out;
  if (const Json* g = json::list(trace, "guards"))
    for (const auto& item : *g) out << textOf(item);
  return out;
}

bool anyOf(const QStringList& guards, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (guards.contains(QLatin1String(n))) return true;
  return false;
}

}  // namespace

QStringList SchoolSignals::ofTrace(const Json& trace, int filesDelivered, int filesExpected) {
  const QStringList g = guardsOf(trace);
  QStringList out;
  if (anyOf(g, {"claims_follow_up", "claims_removed"})) out << "claim_unproven";
  if (anyOf(g, {"differs_follow_up", "differs_told"})) out << "differs_from_request";
  if (anyOf(g, {"screen_nudge", "engine_screen_follow_up"})) out << "screen_missed";
  int failedShapes = 0;
  if (const Json* tools = json::list(trace, "tools"))
    for (const auto& t : *tools) {
      if (!t.is_object()) continue;
      const Json* outField = json::find(t, "out");
      if (!outField || textOf(*outField) != QLatin1String("error")) continue;
      // An error counts only when the tool entry also carries a field or a code. One such error is
      // tolerated; the second raises tool_shape.
      if (json::find(t, "field") || json::find(t, "code")) ++failedShapes;
    }
  if (failedShapes > 1) out << "tool_shape";
  const auto unsourced = json::real(trace, "unsourced");
  if ((unsourced && *unsourced > 0) || anyOf(g, {"figures_follow_up", "figures_removed"})) out << "value_unsourced";
  if (anyOf(g, {"figure_no_source"})) out << "figure_no_source";
  if (anyOf(g, {"assumed_not_named"})) out << "assumed_not_named";
  if (anyOf(g, {"estimate_wrong"})) out << "estimate_wrong";
  // An expected count of 0 turns this check off; with 1 expected, 3 delivered raises the signal.
  if (filesExpected > 0 && filesDelivered > filesExpected) out << "extra_files";
  if (const Json* engine = json::object(trace, "engine")) {
    const Json* notDone = json::find(*engine, "not_done");
    // not_done must be a true boolean, whereas held_back counts by its presence, whatever its
    // value.
    if ((notDone && notDone->is_boolean() && notDone->get<bool>()) || json::find(*engine, "held_back"))
      out << "not_done";
  }
  return out;
}

// Phrases are joined with "; ". A met object of {"chart": false, "title": true} adds just "not
// done: chart", and a trace that yields no phrase gets the general sentence.
QString SchoolSignals::shortfallOf(const Json& trace) {
  const QStringList g = guardsOf(trace);
  QStringList phrases;
  if (anyOf(g, {"claims_follow_up", "claims_removed"})) phrases << "it said something was done that no tool did";
  QStringList differs;
  if (const Json* d = json::list(trace, "differs"))
    for (const auto& item : *d) differs << textOf(item);
  if (!differs.isEmpty()) phrases << "the screen differed from the request (" + differs.join("; ") + ")";
  if (const Json* met = json::object(trace, "met"))
    for (auto it = met->begin(); it != met->end(); ++it)
      if (it->is_boolean() && !it->get<bool>()) phrases << "not done: " + json::toQ(it.key());
  if (anyOf(g, {"screen_nudge", "engine_screen_follow_up"}))
    phrases << "the task was not done on the app screen at first";
  return phrases.isEmpty() ? QStringLiteral("the user said it was not what they wanted") : phrases.join("; ");
}

bool SchoolSignals::isNo(const QString& message) {
  if (message.trimmed().size() > 200) return false;
  // The pattern is anchored to the start, so a refusal later in the message does not count. The
  // lookahead requires a blank, punctuation or the end after the short words, so that "нет" does
  // not match inside a longer word.
  static const QRegularExpression no(
      QStringLiteral(
          R"(^\s*(no\b|nope\b|not (what|right|correct)|that'?s (not|wrong)|wrong\b|still (wrong|not)|this is )"
          R"(wrong|(?:لا|لأ|مش|ليس|нет|não)(?=[\s,.!?،]|$)|غلط|خطأ|no es|está mal|non\b|pas (ça|ce)|errado|)"
          R"(неправильно|不对|不是|错))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return no.match(message).hasMatch();
}

bool SchoolSignals::helpImprove() {
  Preferences& prefs = Preferences::instance();
  // A read-only store means no, even over a stored yes. Otherwise an unset preference means yes,
  // and a stored value that is not a boolean means no.
  if (prefs.isReadOnly()) return false;
  const auto stored = prefs.value(kHelpImproveKey);
  if (!stored) return true;
  return stored->is_boolean() && stored->get<bool>();
}

bool SchoolSignals::setHelpImprove(bool on) { return Preferences::instance().setBool(kHelpImproveKey, on); }

UndoneSignals& SchoolSignals::undone() {
  static UndoneSignals* signals_ = new UndoneSignals();  // lives for the process
  return *signals_;
}

void SchoolSignals::undoneByUser(const QString& reason) {
  QPointer<UndoneSignals> to(&undone());
  // The zero-delay timer lets the caller finish before listeners run. The reason is captured by
  // copy because the reference may be gone by then.
  Timers::instance().singleShot(std::chrono::milliseconds(0), [to, reason] {
    if (to) emit to->undone(reason);
  });
}
