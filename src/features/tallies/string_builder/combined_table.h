#pragma once

// The read-only combined tally: for every part with rows a tinted caption with its part
// line and an edit button, then the part's rows as the report table, depths and totals
// carried on from the parts below. A tap on a row or an edit button asks to open the part.

#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/models/tally_format.h"

#include <QWidget>
#include <functional>
#include <optional>

class CombinedTableView : public QWidget {
  Q_OBJECT
 public:
  using OnTap = std::function<void(int part, std::optional<QString> rowKey)>;
  CombinedTableView(const BuildCalc& calc, const TallyFormat& format, OnTap onTap, QWidget* parent = nullptr);

  // The column width a header of this many characters gets.
  static int columnWidth(int characters);
};
