/*
 * Answers the assistant's general calls: the user's saved rules and preferences, a file search in
 * the documents folder, and the state of images and history. Rules go through AgentLogic and
 * preferences through the Preferences store, so both outlast a single call. The file search walks
 * folders off the calling thread within set limits, while the other handlers run directly. Bad
 * input comes back as JSON with an "error" that the model can act on.
 */
#include "agent/tools/general_tools.h"

#include "agent/agent_logic.h"
#include "agent/tools/app_tools.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/runtime/off_thread.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <cmath>

namespace {

// A key made of blanks counts as missing, so get and set refuse it alike; the trimmed form is what
// both use.
std::optional<QString> keyOf(const Json& input) {
  const QString key = json::textOr(input, "key").trimmed();
  if (key.isEmpty()) return std::nullopt;
  return key;
}

// Text is taken as it is, null becomes empty, and other values become their JSON form, so true is
// stored as "true" and 5 as "5".
QString generalTextOf(const Json& v) {
  if (v.is_string()) return json::toQ(v.get<std::string>());
  if (v.is_null()) return QString();
  return json::toQ(v.dump());
}

}  // namespace

// The rule is checked for being empty, then for length, duplication and the number saved, and is
// stored only after all of these. The host may be null, in which case the user is not shown the
// rule.
Json RuleTools::addUserRule(const Json& input, AppToolsHost* host) {
  const QString rule = json::textOr(input, "rule").trimmed();
  if (rule.isEmpty()) return Json{{"error", "rule is required"}};
  if (rule.size() > kMaxRuleLength)
    return Json{
        {"error", json::toStd(QStringLiteral("A rule is at most %1 characters; say it shorter.").arg(kMaxRuleLength))},
        {"field", "rule"}};
  const QStringList rules = AgentLogic::listUserRules();
  // Checked before the cap, so repeating a saved rule when the list is full reports it as saved
  // and does not ask the user to remove one.
  if (rules.contains(rule))
    return Json{
        {"success", true}, {"added", false}, {"message", "That rule is already saved."}, {"total_rules", rules.size()}};
  if (rules.size() >= kMaxRules)
    return Json{{"error", json::toStd(QStringLiteral("%1 rules are saved already; ask the user which to remove first.")
                                          .arg(rules.size()))},
                {"total_rules", rules.size()}};
  const bool added = AgentLogic::addUserRule(rule);
  // The host hears of the rule only when it was really stored, so a duplicate does not show the
  // user a second notice.
  if (added && host) host->ruleAdded(rule);
  // The rules are listed again for the total because the list read above dates from before the
  // addition.
  return Json{{"success", true},
              {"added", added},
              {"message", added ? "Rule saved. It will apply on every future turn." : "That rule is already saved."},
              {"total_rules", AgentLogic::listUserRules().size()}};
}

Json RuleTools::listUserRules() {
  const QStringList rules = AgentLogic::listUserRules();
  Json list = Json::array();
  // Numbers start at 1 for the model and the user; removeUserRule passes the number it gets on to
  // AgentLogic without shifting it.
  for (int i = 0; i < rules.size(); ++i) list.push_back(Json{{"index", i + 1}, {"rule", json::toStd(rules[i])}});
  return Json{{"count", rules.size()}, {"rules", list}};
}

// Models send numbers as text at times, so both 2 and "2" are accepted; other JSON types are
// refused.
Json RuleTools::removeUserRule(const Json& input) {
  const Json* index = json::find(input, "index");
  if (!index || index->is_null()) return Json{{"error", "index is required"}};
  double value = 0;
  if (index->is_number()) value = index->get<double>();
  else if (index->is_string()) value = json::toQ(index->get<std::string>()).trimmed().toDouble();
  else return Json{{"error", "index must be a number"}, {"field", "index"}};
  // Has to come before the cast: converting NaN, infinity or a value outside int's range to int is
  // undefined, and 1e9 lies within that range.
  if (!std::isfinite(value) || std::fabs(value) > 1e9)
    return Json{{"error", "index must be a number"}, {"field", "index"}};
  // Fractions are cut toward zero, so 2.9 means rule 2.
  const int at = static_cast<int>(std::trunc(value));
  const std::optional<QString> removed = AgentLogic::removeUserRule(at);
  if (!removed) return Json{{"success", false}, {"error", json::toStd(QStringLiteral("No rule at index %1.").arg(at))}};
  return Json{{"success", true}, {"removed", json::toStd(*removed)}};
}

Json RuleTools::getUserPreference(const Json& input) {
  const std::optional<QString> key = keyOf(input);
  if (!key) return Json{{"error", "key is required"}};
  // The prefix keeps keys chosen by the model apart from the app's own settings in the same store,
  // such as the theme keys read in getHistory. Reading and writing must use the same prefix.
  const std::optional<QString> value = Preferences::instance().getString(QStringLiteral("agent_pref:") + *key);
  // A key that was not set gives null, which the model can tell from a stored empty text.
  return Json{{"key", json::toStd(*key)}, {"value", value ? Json(json::toStd(*value)) : Json(nullptr)}};
}

// A null or missing value is saved as empty text and does not remove the key, so a later get
// returns "" and not null.
Json RuleTools::setUserPreference(const Json& input) {
  const QString value = generalTextOf(input.value("value", Json()));
  const std::optional<QString> key = keyOf(input);
  if (!key) return Json{{"error", "key is required"}};
  Preferences::instance().setString(QStringLiteral("agent_pref:") + *key, value);
  return Json{{"success", true}, {"key", json::toStd(*key)}, {"value", json::toStd(value)}};
}

// Walks breadth first: folders are taken from the front of the queue and added at the back, so
// files near the root are found before a limit cuts the walk short. Runs on another thread and
// works from its arguments alone.
Json FileSearchTool::walk(const QString& query, const QString& type, const QString& root, const Limits& limits) {
  Json files = Json::array();
  QElapsedTimer clock;
  clock.start();
  const QDir base(root);
  // Depth is measured by counting slashes in cleaned paths, relative to the root. An entry
  // directly in the root has depth 1.
  const int rootDepth = QDir::cleanPath(base.absolutePath()).count(QLatin1Char('/'));
  // Folders and files as the listing gives them; links (to files or folders) are skipped, so
  // a loop of links or a link out of the documents folder is never walked.
  QStringList folders{base.absolutePath()};
  int seen = 0;
  bool stopped = false;
  while (!folders.isEmpty() && !stopped) {
    const QString folder = folders.takeFirst();
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (entries.hasNext()) {
      const QFileInfo info = entries.nextFileInfo();
      // Every entry counts, folders and files that do not match included, so the limit bounds the
      // work done and not just the results. The time is compared in milliseconds. Setting stopped
      // ends the outer loop too, which the break alone would not.
      if (++seen > limits.entries || clock.elapsed() > limits.time.count()) {
        stopped = true;
        break;
      }
      if (info.isDir()) {
        const int depth = QDir::cleanPath(info.absoluteFilePath()).count(QLatin1Char('/')) - rootDepth;
        // With a depth limit of 2, folders in the root are opened but the folders inside them are
        // not; with 1, only the root itself is listed.
        if (depth < limits.depth) folders << info.absoluteFilePath();
        continue;
      }
      const QString name = info.fileName();
      if (!query.isEmpty() && !name.contains(query, Qt::CaseInsensitive)) continue;
      // The type narrows the name match further. "any", or a type not named here, filters nothing.
      if (type == QLatin1String("pdf") && !name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) continue;
      if (type == QLatin1String("report") && !name.contains(QLatin1String("report"), Qt::CaseInsensitive)) continue;
      if (type == QLatin1String("log") && !name.contains(QLatin1String("log"), Qt::CaseInsensitive)) continue;
      // The path is given relative to the root, and the size in units of 1024 bytes with one
      // decimal: 1536 bytes is "1.5".
      files.push_back(
          Json{{"name", json::toStd(name)},
               {"path", json::toStd(QDir::toNativeSeparators(base.relativeFilePath(info.absoluteFilePath())))},
               {"size_kb", json::toStd(QString::number(info.size() / 1024.0, 'f', 1))},
               {"modified", json::toStd(info.lastModified().toString(Qt::ISODate))}});
      if (static_cast<int>(files.size()) >= limits.matches) {
        stopped = true;
        break;
      }
    }
  }
  Json out{{"query", json::toStd(query)}, {"count", files.size()}};
  if (files.empty()) {
    out["message"] = json::toStd(QStringLiteral("No files found matching \"%1\".").arg(query));
    out["suggestion"] = "Try exporting a report from Kill Sheet, Volumes, or Trip Sheet first.";
  } else {
    out["files"] = files;
  }
  return out;
}

// An empty root means the user's documents folder, so a caller can point the search elsewhere. The
// existence check keeps a missing folder from looking like a search without matches.
QCoro::Task<Json> FileSearchTool::run(Json input, QString root, Limits limits) {
  const Json* q = json::find(input, "query");
  const Json* t = json::find(input, "file_type");
  // Null counts as not given. Other types are refused here, before the texts are read with their
  // defaults.
  if ((q && !q->is_null() && !q->is_string()) || (t && !t->is_null() && !t->is_string()))
    co_return Json{{"error", "query and file_type must be texts."}};
  const QString query = json::textOr(input, "query").toLower();
  const QString type = json::textOr(input, "file_type", QStringLiteral("any"));
  if (root.isEmpty()) root = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (root.isEmpty() || !QDir(root).exists()) co_return Json{{"error", "The documents folder was not found."}};
  try {
    // The lambda copies what it needs, so the walk shares nothing with this coroutine while it
    // runs on the other thread.
    auto walking = offThread([query, type, root, limits] { return walk(query, type, root, limits); });
    Json found = co_await walking;
    co_return found;
  } catch (const std::exception& e) {
    co_return Json{{"error", e.what()}};
  }
}

// Does no image work itself: it tells the model that a picture is there and what to look for, and
// the model then looks with its own vision. An empty focus becomes a general one.
Json HistoryTools::analyzeImage(const Json& input, bool chatHasImage) {
  if (!chatHasImage) return Json{{"error", "No image found in the conversation. Please attach an image first."}};
  const Json* focus = json::find(input, "focus");
  QString text = focus && !focus->is_null() ? generalTextOf(*focus) : QString();
  return Json{
      {"status", "image_ready"},
      {"focus", text.isEmpty() ? std::string("general") : json::toStd(text)},
      {"image_available", true},
      {"note", json::toStd(QStringLiteral("Image is attached. Analyze it directly using vision, focusing on: %1.")
                               .arg(text.isEmpty() ? QStringLiteral("general analysis") : text))}};
}

// The type and limit are checked before the type is looked at, so a bad limit is refused even for
// the types that do not use it.
Json HistoryTools::getHistory(const Json& input) {
  const Json* typeIn = json::find(input, "type");
  if (typeIn && !typeIn->is_null() && !typeIn->is_string()) return Json{{"error", "type must be a text."}};
  const QString type = json::textOr(input, "type", QStringLiteral("session_context"));
  const Json* limitIn = json::find(input, "limit");
  long long limit = 5;
  if (limitIn && !limitIn->is_null()) {
    const std::optional<long long> whole = json::asWhole(*limitIn);
    if (!whole) return Json{{"error", "limit must be a whole number."}};
    // Out-of-range limits are pulled in and not refused: -3 becomes 0 and gives an empty list, 500
    // becomes 100.
    limit = std::clamp<long long>(*whole, 0, 100);
  }
  Preferences& prefs = Preferences::instance();
  if (type == QLatin1String("recent_conversations")) {
    const QStringList stored =
        prefs.getStringList(QStringLiteral("agent_conversation_history")).value_or(QStringList());
    Json list = Json::array();
    for (int i = 0; i < stored.size() && i < limit; ++i) {
      // Conversations are stored as JSON texts. One that no longer parses is passed on under
      // "raw", so a damaged record neither fails the call nor disappears.
      const std::optional<Json> parsed = json::parse(stored[i]);
      list.push_back(parsed ? *parsed : Json{{"raw", json::toStd(stored[i])}});
    }
    return Json{{"type", "recent_conversations"}, {"count", list.size()}, {"conversations", list}};
  }
  // Settings that were not saved are reported with a default, so the model gets a value for each
  // key.
  if (type == QLatin1String("user_preferences"))
    return Json{{"type", "user_preferences"},
                {"theme_index", prefs.getInt(QStringLiteral("app_palette_index")).value_or(0)},
                {"theme_mode",
                 json::toStd(prefs.getString(QStringLiteral("app_theme_mode")).value_or(QStringLiteral("system")))},
                {"preferred_units",
                 json::toStd(prefs.getString(QStringLiteral("preferred_units")).value_or(QStringLiteral("imperial")))}};
  if (type == QLatin1String("recent_activity")) {
    const QStringList stored = prefs.getStringList(QStringLiteral("recent_activity")).value_or(QStringList());
    Json items = Json::array();
    for (int i = 0; i < stored.size() && i < limit; ++i) items.push_back(json::toStd(stored[i]));
    // "count" is the number stored, which may be larger than the number of items returned under
    // the limit.
    return Json{{"type", "recent_activity"}, {"count", stored.size()}, {"items", items}};
  }
  // Also the default when no type is given. The time is local, taken from the app's Clock.
  if (type == QLatin1String("session_context"))
    return Json{{"type", "session_context"},
                {"app", "Kestrove"},
                {"version", "1.0.0"},
                {"platform", "windows"},
                {"current_time", json::toStd(Clock::instance().now().toLocalTime().toString(Qt::ISODate))}};
  return Json{{"error", json::toStd(QStringLiteral("Unknown history type: ") + type)}};
}
