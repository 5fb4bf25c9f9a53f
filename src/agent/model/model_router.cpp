#include "agent/model/model_router.h"

#include "agent/bridge/tool_names.h"
#include "core/utils/json.h"

#include <QRegularExpression>

namespace {

bool containsAny(const QString& lower, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (lower.contains(QString::fromUtf8(w))) return true;
  return false;
}

const std::initializer_list<const char*> kActionPhrases = {"navigate",   "go to ",
                                                           "open ",      "save ",
                                                           "delete ",    "export ",
                                                           "import ",    "convert ",
                                                           "calculate ", "compute ",
                                                           "fill ",      "create ",
                                                           "update ",    "edit ",
                                                           "load ",      "show my",
                                                           "list my",    "find my",
                                                           "use my",     "saved ",
                                                           "my history", "continue my previous app task"};
const std::initializer_list<const char*> kAppAreas = {"kill sheet",  "killsheet", "trip sheet",     "hole volume",
                                                      "mud pump",    "mud tank",  "unit converter", "data sheet",
                                                      "well record", "app data"};
const std::initializer_list<const char*> kAppVerbs = {
    "save", "delete",    "export",  "fill", "create", "update",  "edit",     "load",   "open",  "show",
    "list", "calculate", "compute", "make", "build",  "prepare", "generate", "set up", "setup", "start",
    "run",  "do ",       "find",    "اعمل", "أنشئ",   "انشئ",    "جهز",      "احسب",   "املأ",  "افتح"};
const std::initializer_list<const char*> kFileWords = {
    "excel",  "xlsx", "spreadsheet", "word file", "word document", "docx", "pdf",  "powerpoint", "pptx",
    "slides", "csv",  "file",        "ملف",       "اكسل",          "إكسل", "وورد", "بوربوينت",   "بي دي اف"};
const std::initializer_list<const char*> kFileVerbs = {
    "make",     "create", "convert", "turn",   "give me", "export", "generate", "build", "prepare",
    "download", "send",   "edit",    "change", "update",  "put",    "اعمل",     "أنشئ",  "انشئ",
    "حول",      "حوّل",    "عدل",     "عدّل",    "جهز",     "ارسل",   "أرسل",     "صدر"};
const std::initializer_list<const char*> kChangeWords = {
    "change",  "edit",   "update", "modify",   "fix",      "correct", "add ", "remove", "delete",
    "replace", "rename", "set ",   "increase", "decrease", "instead", "also", "again",  "redo",
    "make it", "use ",   "غير",    "غيّر",      "عدل",      "عدّل",     "أضف",  "اضف",    "احذف",
    "بدل",     "صحح",    "زود",    "قلل",      "كمان",     "أيضا",    "ايضا"};

// The user's words of a history entry: a text content as it is, the "text" blocks of a list
// joined by a blank.
QString userWords(const Json& entry) {
  const Json* content = json::find(entry, "content");
  if (!content) return {};
  if (content->is_string()) return json::toQ(content->get<std::string>());
  if (!content->is_array()) return {};
  QStringList parts;
  for (const Json& b : *content)
    if (json::textOr(b, "type") == QStringLiteral("text")) parts << json::textOr(b, "text");
  return parts.join(u' ');
}

}  // namespace

bool ModelRouter::isTrainingRequest(const QString& text) {
  return containsAny(text.toLower(), {"quiz", "test me", "practice question", "questions and answers", "q&a"});
}

bool ModelRouter::requiresAppTools(const QString& text) {
  if (text.trimmed().isEmpty()) return false;
  const QString lower = text.toLower();
  if (containsAny(lower, kActionPhrases)) return true;
  return containsAny(lower, kAppAreas) && containsAny(lower, kAppVerbs);
}

bool ModelRouter::wantsFile(const QString& text) {
  const QString lower = text.toLower();
  return containsAny(lower, kFileWords) && containsAny(lower, kFileVerbs);
}

bool ModelRouter::isStandaloneQuestion(const QString& text) {
  static const QRegularExpression start(
      QStringLiteral("^(what|why|how|explain|define|tell me about|ما |ماذا|لماذا|كيف|اشرح)"));
  static const QRegularExpression digit(QStringLiteral("\\d"));
  const QString lower = text.trimmed().toLower();
  return start.match(lower).hasMatch() && !digit.match(lower).hasMatch();
}

bool ModelRouter::asksForChange(const QString& text) { return containsAny(u' ' + text.toLower() + u' ', kChangeWords); }

bool ModelRouter::isContextDependent(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?\\s*[a-z/%]*$"));
  static const QRegularExpression labelled(QStringLiteral("^\\w[\\w\\s]*:\\s*[\\d.]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  static const QStringList replies = {"yes",   "no",      "ok",       "okay",     "continue",  "next",      "retry",
                                      "do it", "save it", "use that", "that one", "the first", "the second"};
  const QString t = text.trimmed().toLower();
  return number.match(t).hasMatch() || labelled.match(t).hasMatch() || replies.contains(t);
}

bool ModelRouter::taskRequestedRecently(const Json& history) {
  if (!history.is_array()) return false;
  int counted = 0;
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if (json::textOr(*it, "role") != QStringLiteral("user")) continue;
    const QString text = userWords(*it);
    if (text.trimmed().isEmpty()) continue;
    if (requiresAppTools(text) || wantsFile(text)) return true;
    if (++counted >= 6) return false;
  }
  return false;
}

bool ModelRouter::hasRecentToolContext(const Json& history, int lookback) {
  if (!history.is_array()) return false;
  const int n = int(history.size());
  for (int i = std::max(0, n - lookback); i < n; ++i) {
    const Json* content = json::find(history[size_t(i)], "content");
    if (!content || !content->is_array()) continue;
    for (const Json& b : *content) {
      const QString type = json::textOr(b, "type");
      if (type == QStringLiteral("tool_use") || type == QStringLiteral("tool_result")) return true;
    }
  }
  return false;
}

QString ModelRouter::route(const QString& request, const Json& history, bool taskActive, bool hasAttachments,
                           bool hasWorkFiles) {
  if (hasAttachments || taskActive) return claudeModel;
  if (isTrainingRequest(request)) return lightModel;
  if (requiresAppTools(request)) return claudeModel;
  if (wantsFile(request)) return claudeModel;
  if (taskRequestedRecently(history) && !isStandaloneQuestion(request)) return claudeModel;
  if (asksForChange(request) && (hasWorkFiles || hasRecentToolContext(history, 16))) return claudeModel;
  if (!isContextDependent(request)) return lightModel;
  if (!hasRecentToolContext(history)) return lightModel;
  return claudeModel;
}

std::optional<QString> detectRequestedTool(const QString& request) {
  const QString lower = request.toLower();
  if (lower.contains(QStringLiteral("kill sheet")) || lower.contains(QStringLiteral("killsheet"))) return std::nullopt;
  if (lower.contains(QStringLiteral("hole volume"))) return agenttools::holeVolumes;
  if (lower.contains(QStringLiteral("trip sheet"))) return agenttools::tripSheet;
  if (lower.contains(QStringLiteral("mud pump")) || lower.contains(QStringLiteral("pump output")))
    return agenttools::mudPump;
  if (lower.contains(QStringLiteral("mud tank"))) return agenttools::showMudTanks;
  if (lower.contains(QStringLiteral("convert"))) return agenttools::convertUnits;
  return std::nullopt;
}
