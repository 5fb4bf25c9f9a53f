#include "core/auth/pending_task.h"

#include "core/database/app_screen_state.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace {
std::optional<PendingTask>& _slot() {
  static std::optional<PendingTask> slot;
  return slot;
}
const QStringList& _actions() {
  static const QStringList a{"save", "saveAs", "export", "vessio", "open"};
  return a;
}
}  // namespace

bool PendingTask::isResumableRoute(const QString& route) {
  static const QSet<QString> routes{"/kill_sheet/advanced",
                                    "/kill_sheet/general",
                                    "/kill_sheet/surface",
                                    "/volumes",
                                    "/trip_sheet",
                                    "/tallies",
                                    "/tallies/bha",
                                    "/tallies/drill_pipe",
                                    "/tallies/casing",
                                    "/tallies/string",
                                    "/tallies/inventory",
                                    "/datasheets",
                                    "/mud_pumps",
                                    "/mud_tanks",
                                    "/dashboard"};
  return routes.contains(route);
}

Json PendingTask::toJson() const {
  Json j = Json::object();
  j["route"] = route.toStdString();
  j["action"] = action.toStdString();
  if (text) j["text"] = text->toStdString();
  j["at"] = BaseModel::nowText().toStdString();
  return j;
}

std::optional<PendingTask> PendingTask::parse(const Json& j) {
  const auto route = json::text(j, "route");
  const auto action = json::text(j, "action");
  if (!route || !isResumableRoute(*route) || !action || !_actions().contains(*action)) return std::nullopt;
  PendingTask t;
  t.route = *route;
  t.action = *action;
  if (auto text = json::text(j, "text"); text && text->size() <= kMaxTextLength) t.text = *text;
  return t;
}

std::optional<QDateTime> PendingTask::parseTime(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QString fraction = (m.captured(7) + "000").left(3);
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  const QString zone = m.captured(8);
  QDateTime at;
  if (zone.isEmpty()) {
    at = QDateTime(date, time, Qt::LocalTime);
  } else if (zone == "Z") {
    at = QDateTime(date, time, Qt::UTC);
  } else {
    const int sign = zone.startsWith('-') ? -1 : 1;
    const QString digits = QString(zone.mid(1)).remove(':');
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    at = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
  }
  // An offset beyond any zone gives an invalid time, whose distance to now reads as 0.
  if (!at.isValid()) return std::nullopt;
  return at;
}

void PendingTask::remember() const {
  try {
    Preferences::instance().setString(kKey, json::dump(toJson()));
  } catch (...) {
  }
}

std::optional<PendingTask> PendingTask::take() {
  try {
    auto& prefs = Preferences::instance();
    const auto text = prefs.getString(kKey);
    // Removed at once: a task is taken at most once, whatever follows.
    if (prefs.contains(kKey)) prefs.remove(kKey);
    if (!text) return std::nullopt;
    const auto decoded = json::parse(*text);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    const auto at = parseTime(json::textOr(*decoded, "at"));
    if (!at) return std::nullopt;
    const qint64 ageMs = at->msecsTo(Clock::instance().now());
    if (ageMs > kMaxAgeSeconds * 1000) return std::nullopt;  // a time in the future passes
    return parse(*decoded);
  } catch (...) {
    return std::nullopt;
  }
}

void PendingTask::clear() {
  _slot().reset();
  try {
    Preferences::instance().remove(kKey);
  } catch (...) {
  }
}

void PendingTask::setTaken(std::optional<PendingTask> task) { _slot() = std::move(task); }
const std::optional<PendingTask>& PendingTask::taken() { return _slot(); }

std::optional<QString> PendingTask::actionFor(const QString& route) {
  auto& slot = _slot();
  if (!slot || slot->route != route) return std::nullopt;
  const QString action = slot->action;
  slot.reset();
  return action;
}

std::optional<QString> PendingTask::vessioText() {
  auto& slot = _slot();
  if (!slot || slot->action != "vessio") return std::nullopt;
  const QString text = slot->text.value_or(QString());
  slot.reset();
  return text;
}
