#pragma once

#include "features/formulas/models/drilling_formula.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class NumberField;

// "/formulas": the catalogue with its search field; a card opens the calculator.
class FormulaDashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit FormulaDashboardScreen(QWidget* parent = nullptr);
  // The query as typed, untrimmed; empty lists every row.
  void setQuery(const QString& query);
  // The rows listed now, in catalogue order.
  QList<const DrillingFormula*> listed() const;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void restyle();
  QLineEdit* search_ = nullptr;
  QList<QFrame*> cards_;
  QString query_;
};

// The calculator of one formula in the user's units, pushed under "/formulas/detail". Given
// initial values (in the formula's written units) it fills them in after its first frame,
// one every 250 ms, and stops when it is closed.
class FormulaDetailScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFillInterval{250};

  explicit FormulaDetailScreen(DrillingFormula formula, FormulaValues initial = {}, QWidget* parent = nullptr);
  ~FormulaDetailScreen() override;

  const DrillingFormula& formula() const { return formula_; }
  const std::optional<double>& result() const { return result_; }
  QString resultText() const;
  NumberField* field(const QString& variable) const;

  // Pushes the calculator for `formula` above `from`'s page under "/formulas/detail".
  static void open(QWidget* from, const DrillingFormula& formula, FormulaValues initial = {});
  // The text an initial value is shown with: "10000" for a whole value kept as it is.
  static QString initialText(double value, bool converted);

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void recalculate();
  void restyle();
  QCoro::Task<void> fillInitial();

  DrillingFormula formula_;
  FormulaValues initial_;
  QStringList variables_;
  QList<NumberField*> fields_;
  std::optional<double> result_;
  QLabel* resultLabel_ = nullptr;
  QList<QWidget*> tinted_;
  bool filling_ = false;
};

// Puts "/formulas" into the route table.
void registerFormulaScreens();
