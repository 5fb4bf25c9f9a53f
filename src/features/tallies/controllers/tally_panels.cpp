#include "features/tallies/controllers/tally_panels.h"

#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_settings.h"

void TallyPanels::showFiles(std::optional<bool> open) { _showPanel(filesOpen_, savedOpen_, open); }

void TallyPanels::showSaved(std::optional<bool> open) { _showPanel(savedOpen_, filesOpen_, open); }

void TallyPanels::_showPanel(bool& panel, bool& other, std::optional<bool> open) {
  // The files and the saved tallies share the side: opening one closes the other and the list.
  panel = open.value_or(!panel);
  if (panel) {
    other = false;
    side_.reset();
    sideSelected_.clear();
  } else {
    sideFull_ = false;
  }
  sideQuery_.clear();
  emit changed();
}

void TallyPanels::showSide(std::optional<TallyList> list) {
  filesOpen_ = false;
  savedOpen_ = false;
  if (list && (list == side_ || *list == TallyList::tally)) list.reset();
  if (list != side_) {
    sideSelected_.clear();
    sideQuery_.clear();
  }
  side_ = list;
  if (!side_) sideFull_ = false;
  emit changed();
}

void TallyPanels::setSideFull(bool full) {
  sideFull_ = full;
  emit changed();
}

void TallyPanels::setSideQuery(const QString& query) {
  sideQuery_ = query;
  emit changed();
}

void TallyPanels::setSideSelected(const QSet<QString>& keys) {
  sideSelected_ = keys;
  emit changed();
}

void TallyPanels::toggleSideSelected(const QString& key) {
  if (!sideSelected_.remove(key)) sideSelected_.insert(key);
  emit changed();
}

QList<int> TallyPanels::sideRows() const {
  QList<int> out;
  if (!side_) return out;
  const QString q = sideQuery_.trimmed().toLower();
  const TallySettings& s = reads_.settings();
  for (int i = 0; i < reads_.sheet.items.size(); ++i) {
    const StringItem& r = reads_.sheet.items[i];
    if (r.list() != *side_) continue;
    if (q.isEmpty()) {
      out << i;
      continue;
    }
    const QString length = reads_.format.length(r.length, s.decimals);
    const QString texts[] = {reads_.numbers.value(i), r.serial, r.name, length, r.remarks, r.vendor};
    for (const QString& t : texts)
      if (t.toLower().contains(q)) {
        out << i;
        break;
      }
  }
  return out;
}

void TallyPanels::unselect(const QSet<QString>& keys) {
  for (const QString& k : keys) sideSelected_.remove(k);
}

void TallyPanels::keepShownSelection() {
  if (!side_) {
    sideSelected_.clear();
    return;
  }
  for (auto it = sideSelected_.begin(); it != sideSelected_.end();) {
    const int i = indexOf(*it);
    if (i < 0 || reads_.sheet.items[i].list() != *side_) it = sideSelected_.erase(it);
    else ++it;
  }
}
