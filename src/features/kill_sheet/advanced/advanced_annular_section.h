#pragma once

#include "features/kill_sheet/models/advanced_records.h"
#include "features/sections/sheet_card_parts.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class AdvancedSurfaceSheetController;
class AppLocalizations;
class QVBoxLayout;
class TextEditingController;

namespace advannulus {

// The key that groups consecutive rows under one header.
QString groupKey(const AdvancedAnnularSection& row);
// "inside (<conduit OD>) <conduit name without its bracketed parts>", in the language of `l`.
QString headerTitle(const AppLocalizations& l, const AdvancedAnnularSection& row);
// A typed factor in bbl/ft: a finite number not below 0, else none (the dialog stays open).
std::optional<double> readFactor(const QString& text);

}  // namespace advannulus

// "Annular Capacities": the generated rows grouped by the conduit they lie in ("ann_<i>",
// headers "ann_group"), each with its factor derivation, a pen ("ann_edit") and a close
// button ("ann_remove"); the empty-state lines ("annular_empty") or the totals
// ("annular_totals"); the total volume badge "annular_badge".
class AdvancedAnnularSectionWidget : public QFrame {
  Q_OBJECT
 public:
  explicit AdvancedAnnularSectionWidget(AdvancedSurfaceSheetController* controller, QWidget* parent = nullptr);

  QCoro::Task<void> editFactor(int row);

 private:
  void rebuild(bool force);
  QWidget* rowCard(const AdvancedAnnularSection& row, int index);
  QWidget* totals();

  QPointer<AdvancedSurfaceSheetController> controller_;
  QVBoxLayout* column_;
  QList<AdvancedAnnularSection> shownRows_;
  QList<AdvancedMudPump> shownPumps_;
  QList<int> shownSelection_;
  bool built_ = false;
};

// The factor dialog: "field_factor", buttons "factor_reset", "cancel", "confirm". Answers
// the new factor, or the reset (no value), or nothing when cancelled or unchanged.
class AnnularFactorDialog : public SheetDialogFrame {
  Q_OBJECT
 public:
  struct Outcome {
    bool reset = false;
    double factor = 0;
  };
  using Result = Outcome;
  explicit AnnularFactorDialog(double capFactor);

 private:
  QString initial_;
  TextEditingController* text_;
};
Q_DECLARE_METATYPE(AnnularFactorDialog::Outcome)
