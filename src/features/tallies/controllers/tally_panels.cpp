#include "features/tallies/controllers/tally_panels.h"

#include "features/tallies/controllers/tally_editor_controller.h"

void TallyPanels::showFiles(std::optional<bool> open) { _showPanel(_filesOpen, _savedOpen, open); }

void TallyPanels::showSaved(std::optional<bool> open) { _showPanel(_savedOpen, _filesOpen, open); }

void TallyPanels::_showPanel(bool& panel, bool& other, std::optional<bool> open) {
  // The files and the saved tallies share the side: opening one closes the other and the list.
  panel = open.value_or(!panel);
  if (panel) {
    other = false;
    _side.reset();
    _sideSelected.clear();
  } else {
    _sideFull = false;
  }
  _sideQuery.clear();
  _c._notify();
}

void TallyPanels::showSide(std::optional<TallyList> list) {
  _filesOpen = false;
  _savedOpen = false;
  if (list && (list == _side || *list == TallyList::tally)) list.reset();
  if (list != _side) {
    _sideSelected.clear();
    _sideQuery.clear();
  }
  _side = list;
  if (!_side) _sideFull = false;
  _c._notify();
}

void TallyPanels::setSideFull(bool full) {
  _sideFull = full;
  _c._notify();
}

void TallyPanels::setSideQuery(const QString& query) {
  _sideQuery = query;
  _c._notify();
}

void TallyPanels::setSideSelected(const QSet<QString>& keys) {
  _sideSelected = keys;
  _c._notify();
}

void TallyPanels::toggleSideSelected(const QString& key) {
  if (!_sideSelected.remove(key)) _sideSelected.insert(key);
  _c._notify();
}

QList<int> TallyPanels::sideRows() const {
  QList<int> out;
  if (!_side) return out;
  const QString q = _sideQuery.trimmed().toLower();
  const TallySettings& s = _c.settings();
  for (int i = 0; i < _c.sheet().items.size(); ++i) {
    const StringItem& r = _c.sheet().items[i];
    if (r.list() != *_side) continue;
    if (q.isEmpty()) {
      out << i;
      continue;
    }
    const QString length = _c.format().length(r.length, s.decimals);
    const QString texts[] = {_c.numbers().value(i), r.serial, r.name, length, r.remarks, r.vendor};
    for (const QString& t : texts)
      if (t.toLower().contains(q)) {
        out << i;
        break;
      }
  }
  return out;
}

void TallyPanels::unselect(const QSet<QString>& keys) {
  for (const QString& k : keys) _sideSelected.remove(k);
}

void TallyPanels::keepShownSelection() {
  if (!_side) {
    _sideSelected.clear();
    return;
  }
  for (auto it = _sideSelected.begin(); it != _sideSelected.end();) {
    const int i = _c.indexOf(*it);
    if (i < 0 || _c.sheet().items[i].list() != *_side) it = _sideSelected.erase(it);
    else ++it;
  }
}
