#include "features/tallies/controllers/tally_column_edits.h"

#include "core/runtime/clock.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/services/tally_settings_store.h"

#include <algorithm>

QString TallyColumnEdits::newColumnId() const {
  long long micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
  auto taken = [&](const QString& id) {
    return std::any_of(_c.sheet().customColumns.begin(), _c.sheet().customColumns.end(),
                       [&](const CustomColumn& c) { return c.id == id; });
  };
  QString id = QStringLiteral("c") + QString::number(micros);
  while (taken(id)) id = QStringLiteral("c") + QString::number(++micros);
  return id;
}

QString TallyColumnEdits::addColumn(const CustomColumn& column) {
  TallySheet next = _c.sheet();
  next.customColumns << column;
  _c.commit(std::move(next));
  return column.id;
}

void TallyColumnEdits::updateColumn(const CustomColumn& column) {
  TallySheet next = _c.sheet();
  for (CustomColumn& c : next.customColumns)
    if (c.id == column.id) c = column;
  _c.commit(std::move(next));
}

void TallyColumnEdits::removeCustomColumn(const QString& id) {
  TallySheet next = _c.sheet();
  next.customColumns.removeIf([&](const CustomColumn& c) { return c.id == id; });
  for (StringItem& r : next.items) r.custom.remove(id);
  _c.commit(std::move(next));
}

void TallyColumnEdits::setColumns(const QList<TallyColumn>& columns) {
  QStringList names;
  for (TallyColumn c : columns) names << nameOf(c);
  if (_c.sheetMode() || _c.sheet().layout.columns) {
    TallySheet next = _c.sheet();
    next.layout.columns = keepOwnPlaces(_c.sheet().layout.columns, names);
    _c.commit(std::move(next));
    return;
  }
  TallySettingsStore& store = TallySettingsStore::instance();
  store.update(store.settings().withColumns(_c.kind(), columns));
}

void TallyColumnEdits::useUsualColumns() {
  if (!_c.sheet().layout.columns) return;
  TallySheet next = _c.sheet();
  next.layout.columns.reset();
  _c.commit(std::move(next));
}

QStringList TallyColumnEdits::keepOwnPlaces(const std::optional<QStringList>& before, const QStringList& after) {
  const auto isCustom = [](const QString& k) { return k.startsWith(QLatin1String("c:")); };
  if (!before || std::none_of(before->begin(), before->end(), isCustom)) return after;
  QStringList out = after;
  for (int i = 0; i < before->size(); ++i) {
    const QString& key = (*before)[i];
    if (!isCustom(key) || out.contains(key)) continue;
    int at = 0;
    for (int j = i - 1; j >= 0; --j) {
      const qsizetype p = out.indexOf((*before)[j]);
      if (p >= 0) {
        at = static_cast<int>(p) + 1;
        break;
      }
    }
    out.insert(at, key);
  }
  return out;
}
