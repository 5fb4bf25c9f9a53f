#pragma once

// Records of the classic sheet as the kill-sheet tests write them: the fields a test names,
// the rest as a new record starts.

#include "features/kill_sheet/models/kill_sheet_data.h"

#include <QString>

namespace killrecords {

inline KillSheetWellSectionModel section(const QString& type, const QString& od, const QString& id, const QString& md) {
  KillSheetWellSectionModel s;
  s.type = type;
  s.od = od;
  s.id = id;
  s.md = md;
  return s;
}

inline KillSheetStringComponentModel component(const QString& type, const QString& od, const QString& id,
                                               const QString& length) {
  KillSheetStringComponentModel c;
  c.type = type;
  c.od = od;
  c.id = id;
  c.length = length;
  return c;
}

}  // namespace killrecords
