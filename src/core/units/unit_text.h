#pragma once

#include "core/units/unit_table.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

// Number texts for values in a unit.
class UnitFormat {
 public:
  // d decimals after a nudge of 1e-9 away from zero, so halves round away from zero;
  // a negative zero loses its sign.
  static QString fixed(int d, double x);
  static QString trimZeros(const QString& text);
  static int decimalsFor(const AppUnit& unit, int n);
  static QString show(const AppUnit& unit, int n, double base);
  static QString showCut(const AppUnit& unit, double base);
  // Truncation toward zero; "NaN", "Infinity", "-Infinity" for values that are not finite.
  static QString cut(int d, double x);
  static QString fieldText(double x);
  static QString storedText(double x);
};

// Values and labels in the user's unit, and typed entries read back into stored texts.
// Every call reads the user's unit afresh from UnitsController::instance().
class UnitText {
 public:
  static AppUnit unit(UnitKind kind);
  static QString symbol(UnitKind kind);
  static QString label(const QString& label, UnitKind kind);
  static std::optional<UnitKind> kindOfApi(const QString& symbol);
  static QString apiSymbol(const QString& symbol);
  static std::optional<QString> apiUnitOf(const QString& label);
  static QString relabel(const QString& label, UnitKind kind);
  static QString relabelAny(const QString& label);
  // Texts that join a figure with its unit mark (api, volume, sizeName, reportText, figure)
  // come back as one left-to-right run in a right-to-left interface (SizeText::figure), and
  // exactly as before in a left-to-right one.
  static QString figure(const QString& number, const QString& symbol);
  // "MP 1 (0.0831 bbl/stk)": a name with its figures in brackets (SizeText::named).
  static QString named(const QString& name, const QString& figures);
  static QString api(const QString& symbol, int n, double value);
  static QString value(UnitKind kind, int n, double base);
  static QString volume(double barrels);
  static QString apiNumber(const std::function<QString(double)>& feetText, double feet);
  static QString sizeName(const QString& name, std::optional<double> inches);
  // (unit text, value text) for reports and result cards.
  static std::pair<QString, QString> report(const QString& storedText, const QString& symbol);
  static QString reportText(const QString& storedText, const QString& symbol);
  // The value text of a computed figure, given in its stored unit, for reports: in the user's
  // unit with the decimals that unit takes where the stored unit shows `decimals` (a size as
  // its name and figure); blank when the figure is not finite. In the stored unit the caller
  // keeps its own text.
  static QString reportFigure(double base, UnitKind kind, int decimals);
  static QString inMessage(const QString& message, const QString& valueText, const QString& symbol);
  static QString toShown(const QString& storedText, UnitKind kind);
  static std::optional<std::pair<AppUnit, double>> readMarked(const QString& typed, UnitKind kind);
  static QString toStored(const QString& typed, UnitKind kind);

  // True when the text ends in a known unit mark of another kind ("10 psi" for a
  // length). Such a text is not a number of this kind wherever it is read.
  static bool hasForeignMark(const QString& text, UnitKind kind);
  // The base value a stored (or typed) text of this kind holds, or none when it is not
  // a number of this kind. Worksheets read stored texts through this, so that a text
  // kept as typed with a foreign mark never turns into a number.
  static std::optional<double> readStored(const QString& storedText, UnitKind kind);
};

// Rounding a stored value to whole steps of the user's unit.
class UnitRound {
 public:
  static double ceil(double ppg);  // kill mud weight up to the next 0.1 ppg or the user's step
  static double floor(UnitKind kind, int n, double base);
  static double snap(double x);
  static double pow10(int d);

 private:
  static double round(UnitKind kind, int n, bool up, double base);
};

// The text of one unit entry field. The text is always in the user's unit; stored()
// is always in the base unit. A QLineEdit is bound to it by whoever shows the field.
class UnitTextController : public QObject {
  Q_OBJECT
 public:
  explicit UnitTextController(UnitKind kind, std::optional<QString> storedText = std::nullopt,
                              QObject* parent = nullptr);

  UnitKind kind() const { return kind_; }
  const QString& text() const { return text_; }
  void setText(const QString& text);

  QString stored() const;
  void setStored(const QString& storedText);
  // A non-empty entry that is not a number of this field's kind; the field shows it as
  // an error.
  bool isUnreadable() const;

 signals:
  void textChanged(const QString& text);

 private:
  UnitKind kind_;
  QString text_;
};
