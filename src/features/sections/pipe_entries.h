#pragma once

#include <QList>
#include <QString>
#include <optional>

class QObject;
class TextEditingController;
class UnitTextController;
struct PipeFields;
struct TubularSpec;

// The entries every pipe dialog of the sheets has (diameters, the three figures set by hand
// and the remark), and the two things each of those dialogs does with them: fill them from a
// catalogue pick and read them back into a record. The weight is a unit entry on the
// hole-volume sheet and a plain number on the classic kill sheet, so it is either kind of
// controller.
struct PipeEntries {
  // What a pick does to the ID entry: a string component takes the row's ID (none clears
  // it); a casing keeps its ID when the row names none; a one-diameter conduit (open hole,
  // riser) has its ID cleared.
  enum class PickedId { take, keepWhenNone, clear };

  UnitTextController* od = nullptr;
  UnitTextController* id = nullptr;
  UnitTextController* capacity = nullptr;
  UnitTextController* displacement = nullptr;
  QObject* weight = nullptr;  // a UnitTextController or a TextEditingController
  TextEditingController* remarks = nullptr;

  void fillFromPick(const TubularSpec& spec, PickedId idRule) const;
  // Type and length are the dialog's own; `idFromOd` for a conduit whose one diameter is
  // both its OD and its ID.
  void readInto(PipeFields& record, bool idFromOd = false) const;
};

// A new string component's name before the crew types: its type, unless the type is
// "Others" (the crew names it).
QString freshComponentName(const QString& type);
// A length a dialog proposes, to two decimals; empty for none.
QString proposedLengthText(std::optional<double> length);

// Drops reading `i` of a pump's list and moves the selected index with it: the selection
// names a reading, not a row, so readings deleted before it move it up and the pump keeps
// the reading the crew chose (none once that reading itself is deleted). False when `i` is
// not a row.
template <typename Reading>
bool dropScrReading(QList<Reading>& readings, std::optional<int>& selected, int i) {
  if (i < 0 || i >= readings.size()) return false;
  readings.removeAt(i);
  if (selected) {
    if (*selected == i) selected.reset();
    else if (*selected > i) selected = *selected - 1;
  }
  return true;
}
