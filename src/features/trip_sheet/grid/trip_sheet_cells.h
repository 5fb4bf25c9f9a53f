#pragma once

// The trip grid's column model and cells for one document: which columns show and in which
// order, their titles, the text of each cell in the user's units, and the value of each
// cell as the crew's own formula columns see it (always in stored units). A snapshot: it
// belongs to one document and is made again when the document changes.

#include "core/sheet_grid/cell_value.h"
#include "core/units/unit_table.h"
#include "features/trip_sheet/calc/trip_calc.h"
#include "features/trip_sheet/models/trip_models.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TripWords;

class TripSheetCells {
 public:
  // Formula columns nested deeper than this (or referring to each other in a loop) give
  // "#CYCLE!".
  static constexpr int kMaxDepth = 20;
  static inline const QString kCycle = QStringLiteral("#CYCLE!");

  static const QStringList& defaultKeys();   // the 13 columns of a new sheet
  static const QStringList& extendedKeys();  // all 19 fixed columns
  static bool isFixedKey(const QString& key);
  static bool isNumericKey(const QString& key);
  static std::optional<UnitKind> unitKindOf(const QString& key);
  // The bit depth as the table writes it: empty for none, whole feet without decimals,
  // else one decimal.
  static QString depthText(std::optional<double> feet);

  explicit TripSheetCells(TripDocumentP document);

  const TripDocumentP& document() const { return doc_; }
  const std::vector<TripRowResult>& results() const { return results_; }
  // The row's index in the document; -1 for an unknown id and for the baseline.
  int indexOf(const QString& rowKey) const;
  const QStringList& rowKeys() const { return rowKeys_; }
  const QStringList& columns() const { return columns_; }
  QStringList hidden() const;
  const TripColumn* custom(const QString& key) const;

  QString title(const QString& key, const TripWords& words) const;
  QString shown(const QString& rowKey, const QString& key, const TripWords& words, int depth = 0) const;
  CellValue value(const QString& rowKey, const QString& key, int depth = 0) const;

 private:
  QString _stored(int index, const QString& key, const TripWords& words) const;
  std::optional<double> _figure(int index, const QString& key) const;

  // An own column's cell, worked out once: its value, and how many formula levels it needs
  // below it (0 for a constant or a formula that reads no cell). Both depend on the cell
  // alone, not on who asks first, so the memo gives the same answers in any order.
  struct Own {
    CellValue value;
    int levels = 0;
    bool known = false;
  };
  Own _own(int index, const QString& key) const;
  // A cell read by the formula being worked out needs `levels` below it.
  void _noteRead(int levels) const;

  // The own cells being worked out, outermost first, with what each has learnt: the most
  // levels a cell it read needs (-1: none read yet), and whether it is on a loop or surely
  // deeper than kMaxDepth (its result is "#CYCLE!") or was cut short by the bound on the
  // chain being followed (its result is not kept).
  struct Busy {
    int index;
    QString key;
    int readLevels = -1;
    bool cycle = false;
    bool cut = false;
  };
  mutable QHash<QString, std::vector<Own>> memo_;
  mutable std::vector<Busy> busy_;

  TripDocumentP doc_;
  std::vector<TripRowResult> results_;
  std::vector<std::optional<int>> nums_;
  QHash<QString, int> index_;
  QStringList rowKeys_;
  QStringList columns_;
};

// How a formula of an own column reads the other cells of the trip sheet.
class TripCellSource final : public CellSource {
 public:
  TripCellSource(const TripSheetCells& cells, int depth) : cells_(cells), depth_(depth) {}
  CellValue cell(const CellRef& ref, int row) override;
  CellRange block(const CellRef& from, const CellRef& to, int row) override;

 private:
  int _position(const CellRef& ref, int row) const;  // -1 when the row does not resolve
  const TripSheetCells& cells_;
  int depth_;
};
