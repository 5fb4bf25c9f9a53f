#include "features/formulas/models/formula_units.h"

#include "core/units/unit_text.h"
#include "core/units/units_controller.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& bracketAtEnd() {
  static const QRegularExpression pattern(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  return pattern;
}
}  // namespace

std::optional<QString> FormulaUnits::writtenUnit(const QString& text) {
  const auto m = bracketAtEnd().match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).trimmed();
}

std::optional<AppUnit> FormulaUnits::formulaUnit(const QString& text) {
  const auto written = writtenUnit(text);
  if (!written) return std::nullopt;
  const auto kind = UnitText::kindOfApi(*written);
  if (!kind) return std::nullopt;
  return UnitTable::stored(*kind);
}

std::optional<AppUnit> FormulaUnits::userUnit(const QString& text) {
  const auto f = formulaUnit(text);
  if (!f) return std::nullopt;
  return UnitsController::instance().unitFor(f->kind);
}

bool FormulaUnits::converts(const QString& text) {
  const auto f = formulaUnit(text);
  if (!f) return false;
  return UnitsController::instance().unitFor(f->kind).id != f->id;
}

QString FormulaUnits::label(const QString& variable) {
  if (!converts(variable)) return variable;
  const QString trimmed = variable.trimmed();
  const auto m = bracketAtEnd().match(trimmed);
  return trimmed.left(m.capturedStart(0)) + QLatin1Char('(') + userUnit(variable)->symbol + QLatin1Char(')');
}

std::optional<QString> FormulaUnits::resultSymbol(const QString& title) {
  const auto f = formulaUnit(title);
  if (!f) return std::nullopt;
  if (converts(title)) return userUnit(title)->symbol;
  return writtenUnit(title);
}

double FormulaUnits::fromFormula(double value, const QString& title) {
  if (!converts(title)) return value;
  return UnitTable::convert(*formulaUnit(title), *userUnit(title), value);
}

double FormulaUnits::toFormula(double value, const QString& variable) {
  if (!converts(variable)) return value;
  return UnitTable::convert(*userUnit(variable), *formulaUnit(variable), value);
}
