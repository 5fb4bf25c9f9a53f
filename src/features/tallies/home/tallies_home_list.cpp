#include "features/tallies/controllers/tally_drafts.h"
#include "features/tallies/home/tallies_home_list.h"

#include "core/utils/json.h"
#include "features/tallies/controllers/tally_editor_controller.h"

#include <QDebug>
#include <algorithm>

namespace talliesHome {

const QList<TallyKind>& kindOrder() {
  static const QList<TallyKind> k{TallyKind::bha, TallyKind::drillPipe, TallyKind::casing, TallyKind::string};
  return k;
}

QList<SavedTally> filtered(const QList<SavedTally>& saved, std::optional<TallyKind> kind, const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<SavedTally> out;
  for (const SavedTally& s : saved) {
    if (kind && s.kind != *kind) continue;
    if (!q.isEmpty() && !s.entry.name.toLower().contains(q) && !s.entry.well.toLower().contains(q) &&
        !s.entry.rig.toLower().contains(q))
      continue;
    out.append(s);
  }
  return out;
}

QList<qsizetype> kindCounts(const QList<SavedTally>& saved) {
  QList<qsizetype> counts;
  for (TallyKind k : kindOrder())
    counts.append(std::count_if(saved.begin(), saved.end(), [k](const SavedTally& s) { return s.kind == k; }));
  return counts;
}

QList<WellGroup> groupedByWell(const QList<SavedTally>& list) {
  QList<WellGroup> groups;
  for (const SavedTally& s : list) {
    const QString key = s.entry.well.trimmed();
    auto it = std::find_if(groups.begin(), groups.end(), [&](const WellGroup& g) { return g.well == key; });
    if (it == groups.end()) groups.append(WellGroup{key, {s}});
    else it->tallies.append(s);
  }
  // Character codes, not the locale's collation: "B" before "a", and the blank well last.
  std::stable_sort(groups.begin(), groups.end(), [](const WellGroup& a, const WellGroup& b) {
    if (a.well.isEmpty() != b.well.isEmpty()) return b.well.isEmpty();
    return QString::compare(a.well, b.well, Qt::CaseSensitive) < 0;
  });
  return groups;
}

QString draftIdOf(TallyKind kind) {
  return kind == TallyKind::string ? QStringLiteral("tally_draft_string") : TallyDrafts::idOf(kind);
}

bool sameAsSaved(TallyKind kind, const QString& draftName, const Json& draft, const QList<SavedTally>& saved) {
  auto it = std::find_if(saved.begin(), saved.end(),
                         [&](const SavedTally& s) { return s.kind == kind && s.entry.name == draftName; });
  if (it == saved.end()) return false;
  try {
    if (kind == TallyKind::string) {
      const Json* build = json::object(draft, "build");
      if (!build) return false;
      return StringBuild::fromJson(*build).toJson().dump() == it->build().toJson().dump();
    }
    const Json* sheet = json::object(draft, "sheet");
    if (!sheet) return false;
    return TallySheet::fromJson(*sheet, kind).toJson().dump() == it->sheet().toJson().dump();
  } catch (const std::exception&) {
    // A saved file or a draft that does not read cannot be shown to be the same.
    return false;
  }
}

QCoro::Task<QList<TallyKind>> draftKinds(std::function<std::optional<QString>(TallyKind)> readDraft,
                                         std::function<QCoro::Task<QList<SavedTally>>()> savedList) {
  QList<TallyKind> kinds;
  std::optional<QList<SavedTally>> saved;
  for (TallyKind kind : kindOrder()) {
    try {
      const std::optional<QString> payload = readDraft(kind);
      if (!payload || payload->trimmed().isEmpty()) continue;
      const std::optional<Json> map = json::parse(*payload);
      if (!map || !map->is_object()) continue;
      const Json* dirty = json::find(*map, "dirty");
      if (!dirty || !dirty->is_boolean() || !dirty->get<bool>()) continue;
      const Json* name = json::find(*map, "name");
      if (name && name->is_string()) {
        if (!saved) {
          try {
            auto listing = savedList();
            saved = co_await listing;
          } catch (const std::exception& e) {
            // Unreadable saved list: every named dirty draft shows.
            qDebug() << "Saved tallies not read for the drafts:" << e.what();
            saved = QList<SavedTally>{};
          }
        }
        if (sameAsSaved(kind, json::toQ(name->get<std::string>()), *map, *saved)) continue;
      }
      kinds.append(kind);
    } catch (const std::exception&) {
      // One draft that does not read hides only its own card.
    }
  }
  co_return kinds;
}

}  // namespace talliesHome
