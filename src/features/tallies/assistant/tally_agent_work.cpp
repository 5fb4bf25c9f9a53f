#include "features/tallies/assistant/tally_agent_work.h"

#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/services/tally_library.h"
#include "features/tallies/services/tally_names.h"
#include "features/tallies/services/tally_store.h"

#include <QHash>

#include <algorithm>

namespace {
QList<const void*>& openScreens() {
  static QList<const void*> list;
  return list;
}
}  // namespace

void TallyAgentScreens::opened(const void* screen) { openScreens().append(screen); }
void TallyAgentScreens::closed(const void* screen) { openScreens().removeOne(screen); }
bool TallyAgentScreens::isTop(const void* screen) {
  return !openScreens().isEmpty() && openScreens().last() == screen;
}

const QStringList& TallyAgentWork::modes() {
  static const QStringList m{"new", "replace", "append", "insert_after_joint", "save", "set"};
  return m;
}

QString TallyAgentWork::modeOf(const Json& call) {
  QString mode;
  if (call.is_object() && call.contains("mode") && !call["mode"].is_null()) {
    const Json& v = call["mode"];
    mode = v.is_string() ? json::toQ(v.get<std::string>()) : json::toQ(v.dump());
  }
  mode = mode.trimmed().toLower();
  return mode.isEmpty() ? QStringLiteral("new") : mode;
}

Json TallyAgentWork::modeError(const QString& mode) {
  Json j = Json::object();
  j["error"] = json::toStd(QStringLiteral("mode \"%1\" is not one of: %2. Nothing on screen changed.")
                               .arg(mode, modes().join(QStringLiteral(", "))));
  j["field"] = "mode";
  j["expected"] = json::toStd(modes().join(QStringLiteral(" | ")));
  return j;
}

Json TallyAgentWork::askFirst(const QString& words) {
  Json j = Json::object();
  j["status"] = "ask_user";
  j["nothing_was_filled"] = true;
  j["message"] = json::toStd(
      QStringLiteral("The open %1 has the user's own unsaved work. Ask the user one question with ask_user: save it "
                     "first (mode \"save\"), replace it (mode \"replace\") or add to it (mode \"append\"). Then call "
                     "again with that mode.")
          .arg(words));
  return j;
}

QCoro::Task<Json> TallyAgentWork::runSheet(TallyEditorController& c, Json call, TallyTaskContext context,
                                           TallyAgentFill::Step step) {
  const QString mode = modeOf(call);
  // Saving from the assistant is not offered yet: "save" is refused like any other unknown mode.
  if (!modes().contains(mode) || mode == QLatin1String("save")) co_return modeError(mode);
  TallyRead read;
  try {
    read = TallyAgentFill::readSheet(call, c.kind(), context);
  } catch (const TallyInputError& e) {
    co_return e.toJson();
  }
  const bool adds = mode == QLatin1String("append") || mode == QLatin1String("insert_after_joint");
  if (!adds && mode != QLatin1String("replace") && c.hasData() && c.dirty())
    co_return askFirst(nameOf(c.kind()) + QStringLiteral(" sheet"));
  auto filling = TallyAgentFill::applySheet(c, std::move(read), mode, std::move(step));
  Json answer = co_await filling;
  if (!answer.contains("error") && c.dirty())
    answer["not_saved"] = "Added to the user's own sheet, not saved: ask whether to save it (mode \"save\").";
  co_return answer;
}

QString TallyAgentWork::cleanName(const QString& asked) {
  QString out;
  // Tabs and line breaks part words; other control characters go.
  for (const QChar ch : asked)
    if (ch.isSpace()) out += QLatin1Char(' ');
    else if (ch.category() != QChar::Other_Control) out += ch;
  return TallyNames::fit(out.simplified());
}

QCoro::Task<AgentSave> TallyAgentWork::save(const TallyLibrary& library, TallyKind kind, QString name, Json data,
                                            QString chat, std::optional<QString> replacing) {
  std::unique_ptr<TallySheetHub> hub = library.hubOf(kind);
  auto listing = hub->sheets();
  const QList<TallyStoreSheet> sheets = co_await listing;
  QHash<QString, Json> byName;
  QStringList names;
  for (const TallyStoreSheet& s : sheets) {
    byName.insert(s.name.toLower(), s.data);
    names << s.name;
  }
  AgentSave out;
  const QString key = name.toLower();
  const auto held = byName.constFind(key);
  const bool ours = held != byName.constEnd() && !chat.isEmpty() && held->is_object() && held->contains("vessioChat") &&
                    (*held)["vessioChat"] == json::toStd(chat);
  const bool replaced = replacing && replacing->toLower() == key;
  if (held == byName.constEnd() || ours || replaced) {
    out.name = name;
  } else {
    out.name = TallyNames::free(name, names);
    out.renamedFrom = name;
  }
  const auto before = byName.constFind(out.name.toLower());
  if (before != byName.constEnd()) out.saved.previous = *before;
  if (!chat.isEmpty()) data["vessioChat"] = json::toStd(chat);
  auto writing = hub->write(out.name, std::move(data), false);
  co_await writing;
  out.saved.kind = kind;
  out.saved.name = out.name;
  co_return out;
}

QCoro::Task<void> TallyAgentWork::undo(const TallyLibrary& library, QList<SavedByAgent> saves) {
  for (auto it = saves.crbegin(); it != saves.crend(); ++it) {
    if (!it->previous) {
      auto removing = library.hubOf(it->kind)->remove(it->name);
      co_await removing;
    } else {
      auto restoring = library.restore(it->kind, it->name, *it->previous);
      co_await restoring;
    }
  }
}
