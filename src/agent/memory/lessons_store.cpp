#include "agent/memory/lessons_store.h"

#include "core/utils/json.h"

#include <stdexcept>

namespace {

QString lessonTextOf(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> lessonOptionalText(const Json& when, const char* key) {
  if (!when.contains(key) || when[key].is_null()) return std::nullopt;
  if (!when[key].is_string()) throw std::invalid_argument(std::string("lesson: \"when\".") + key + " is not a text");
  return QString::fromStdString(when[key].get<std::string>());
}

}  // namespace

Lesson Lesson::fromJson(const Json& map) {
  Lesson l;
  if (!map.is_object()) throw std::invalid_argument("lesson: not a map");
  auto text = [&](const char* k) { return map.contains(k) ? lessonTextOf(map[k]) : QString(); };
  l.why = text("why").trimmed();
  l.id = text("id");
  l.instruction = text("do");
  if (map.contains("scope") && !map["scope"].is_null()) l.scope = lessonTextOf(map["scope"]);
  if (map.contains("kind") && !map["kind"].is_null()) l.kind = lessonTextOf(map["kind"]);
  if (map.contains("when") && !map["when"].is_null()) {
    const Json& when = map["when"];
    if (!when.is_object()) throw std::invalid_argument("lesson: \"when\" is not a map");
    l.screen = lessonOptionalText(when, "screen");
    l.tool = lessonOptionalText(when, "tool");
    l.errorCode = lessonOptionalText(when, "errorCode");
    if (when.contains("words") && !when["words"].is_null()) {
      if (!when["words"].is_array()) throw std::invalid_argument("lesson: \"when\".words is not a list");
      for (const Json& w : when["words"]) l.words << lessonTextOf(w).toLower();
    }
  }
  return l;
}

LessonsStore::LessonsStore()
    : RemoteCopy(QStringLiteral("school_lessons_v1"), QStringLiteral("school_published/current"),
                 QStringLiteral("School lessons not refreshed: ")) {}

LessonsStore& LessonsStore::instance() {
  static LessonsStore store;
  return store;
}

QList<Lesson> LessonsStore::read(const Json& list, bool strict) {
  QList<Lesson> out;
  if (!list.is_array()) return out;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    if (strict) {
      out << Lesson::fromJson(item);
    } else {
      try {
        out << Lesson::fromJson(item);
      } catch (const std::exception&) {
      }
    }
  }
  return out;
}

void LessonsStore::applyStored(const Json& stored) {
  if (stored.contains("lessons")) lessons_ = read(stored["lessons"], false);
}

Json LessonsStore::applyFetched(const std::optional<Json>& data) {
  Json list = Json::array();
  if (data && data->is_object() && data->contains("lessons") && (*data)["lessons"].is_array())
    list = (*data)["lessons"];
  lessons_ = read(list, true);  // a lesson that fails to read fails the refresh
  Json stored = Json::object();
  stored["lessons"] = list;
  return stored;
}

QList<Lesson> LessonsStore::forTurn(const std::optional<QString>& screenTool, const QString& request,
                                    const QStringList& offeredTools) const {
  const QString lower = request.toLower();
  QStringList tools = offeredTools;
  if (screenTool) tools << *screenTool;
  QList<Lesson> out;
  int total = 0;
  for (const Lesson& l : lessons_) {
    if (!l.forThisApp() || l.kind == u"tool_hint") continue;
    if (l.screen && l.screen != screenTool) continue;
    if (l.tool && !tools.contains(*l.tool)) continue;
    if (!l.words.isEmpty()) {
      bool any = false;
      for (const QString& w : l.words) any = any || lower.contains(w);
      if (!any) continue;
    }
    if (out.size() >= kMaxLessons) break;
    total += int(l.instruction.size());
    if (total > kMaxCharacters) break;
    out << l;
  }
  return out;
}

std::optional<Lesson> LessonsStore::hintFor(const QString& tool, const QString& code) const {
  for (const Lesson& l : lessons_)
    if (l.kind == u"tool_hint" && l.tool == tool && l.forThisApp() && (!l.errorCode || *l.errorCode == code)) return l;
  return std::nullopt;
}
