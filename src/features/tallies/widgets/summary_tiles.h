#pragma once

// The figures of a tally as tiles: worked out by sheetSummary, shown by SummaryTiles as a
// strip above the table or wrapping in the summary panel.

#include "core/theme/color_scheme.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/models/tally_format.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class AppLocalizations;
class QHBoxLayout;
class QLayout;

struct SummaryValue {
  QString label;
  QString value;  // already formatted; may be empty
  QString unit;
  bool highlighted = false;
  QColor color{};  // invalid: none
  bool operator==(const SummaryValue&) const = default;
};

QList<SummaryValue> sheetSummary(const AppLocalizations& l, TallyKind kind, const TallyCalc& calc,
                                 const TallyFormat& format, const ColorScheme& cs);

class SummaryTiles : public QWidget {
  Q_OBJECT
 public:
  SummaryTiles(QList<SummaryValue> values, bool wrap, QWidget* parent = nullptr);
  void setValues(const QList<SummaryValue>& values);
  const QList<SummaryValue>& values() const { return values_; }

 private:
  void _build();
  QList<SummaryValue> values_;
  bool wrap_;
  QWidget* strip_ = nullptr;
  QLayout* layout_ = nullptr;
};
