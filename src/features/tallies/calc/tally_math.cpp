#include "features/tallies/calc/tally_math.h"

#include "core/sheet_grid/formula.h"

#include <cmath>
#include <limits>

namespace {

std::optional<double> finiteOrNone(std::optional<double> v) {
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// The shown text of a cell, or the code of the error that producing it raised.
QString shownOf(TallyEngine& engine, int index, const QString& column) {
  try {
    return engine.value(index, column).shown();
  } catch (const FormulaError& e) {
    return e.code();
  }
}

std::optional<long long> wholeNumber(const QString& t) {
  if (t.isEmpty() || t.size() > 19) return std::nullopt;
  const int start = (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) ? 1 : 0;
  if (start == t.size()) return std::nullopt;
  for (int k = start; k < t.size(); ++k)
    if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const long long v = t.toLongLong(&ok);
  return ok ? std::optional<long long>(v) : std::nullopt;
}

}  // namespace

double TallyCalc::totalCarryOf(TallyKind kind, const TallyCarry& carry) {
  return kind == TallyKind::drillPipe ? 0 : carry.length;
}

std::optional<double> TallyCalc::toTarget() const {
  if (!targetDepth) return std::nullopt;
  return finiteOrNone(*targetDepth - (lengthBelow + stringLength));
}

double TallyCalc::effectiveTotal() const {
  double sum = 0;
  for (int i = 0; i < rows.size() && i < sheet.items.size(); ++i)
    if (sheet.items[i].inString()) sum += rows[i].effectiveLength.value_or(0);
  return sum;
}

std::optional<double> TallyCalc::buoyedTotal() const {
  if (!weights.buoyancy) return std::nullopt;
  return finiteOrNone((carry.airWeight + weights.airWeight) * *weights.buoyancy);
}

bool TallyMath::deducts(const TallySheet& sheet, const StringItem& row) {
  if (row.makeUpLoss) return true;
  return sheet.kind == TallyKind::casing && isPipeLike(row.type);
}

std::optional<double> TallyMath::effectiveLength(const TallySheet& sheet, const StringItem& row) {
  if (!row.length) return std::nullopt;
  if (!deducts(sheet, row)) return row.length;
  return *row.length - makeUpOf(sheet, row).loss;
}

MakeUp TallyMath::makeUpOf(const TallySheet& sheet, const StringItem& row) {
  if (!deducts(sheet, row)) return {};
  if (row.makeUpLoss) return {true, *row.makeUpLoss, true};
  return {true, sheet.spec ? sheet.spec->makeUpLoss.value_or(0) : 0, false};
}

long long TallyMath::nextNumber(const QList<StringItem>& rows, TallyList list) {
  const QStringList numbers = TallyEngine::numbersOf(rows);
  for (int i = rows.size() - 1; i >= 0; --i) {
    if (rows[i].list() != list) continue;
    if (auto v = wholeNumber(numbers[i]))
      return *v < std::numeric_limits<long long>::max() ? *v + 1 : *v;
  }
  return 1;
}

TallyCalc TallyMath::compute(const TallySheet& input, const TallyCarry& carry, const std::optional<QStringList>& columns) {
  const TallySheet sheet = input.normalized();
  const double lengthBelow = sheet.header.lengthBelow.value_or(0);
  const double totalCarry = TallyCalc::totalCarryOf(sheet.kind, carry);
  TallyEngine engine(sheet, columns, lengthBelow, totalCarry, carry.airWeight, carry.metalDisp, carry.fullDisp);
  engine.ensureAll();
  const int n = engine.count();

  TallyCalc out;
  out.carry = carry;
  out.lengthBelow = lengthBelow;
  out.targetDepth = sheet.header.targetDepth;

  // Rows with their formula results written into the fields.
  out.sheet = sheet;
  for (int i = 0; i < n; ++i) {
    const StringItem& r = engine.resolved(i);
    if (&r != &engine.sheet().items[i]) out.sheet.items[i] = r;
  }

  QList<std::optional<double>> effective;
  effective.reserve(n);
  for (int i = 0; i < n; ++i) effective.append(finiteOrNone(engine.effective(i)));

  for (int i = 0; i < n; ++i) {
    const StringItem& row = sheet.items[i];
    if (row.type == ItemType::free) continue;
    switch (row.status) {
      case ItemStatus::inString: ++out.items; break;
      case ItemStatus::spare: ++out.spares; break;
      case ItemStatus::rejected: ++out.rejected; break;
      case ItemStatus::laidDown: ++out.laidDown; break;
    }
    if (engine.jointNumberOf(i)) {
      ++out.joints;
      out.jointLength += effective[i].value_or(0);
    }
  }
  out.stringLength = engine.runSum();

  // Each depth note falls in the first row that reaches down to it.
  QList<QList<DepthNote>> notesOf(n);
  for (const DepthNote& note : sheet.notes)
    for (int i = 0; i < n; ++i) {
      const auto run = engine.runOf(i);
      if (run && lengthBelow + *run >= note.depth - 1e-6) {
        notesOf[i].append(note);
        break;
      }
    }

  out.rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    RowCalc rc;
    rc.effectiveLength = effective[i];
    rc.metalDisp = finiteOrNone(engine.numberAt(i, TallyColumn::metalDisp));
    rc.fullDisp = finiteOrNone(engine.numberAt(i, TallyColumn::fullDisp));
    const auto run = engine.runOf(i);
    if (run) {
      rc.jointNumber = engine.jointNumberOf(i);
      rc.standNumber = engine.standOf(i);
      rc.runningTotal = finiteOrNone(engine.numberAt(i, TallyColumn::runningTotal));
      rc.depth = finiteOrNone(engine.numberAt(i, TallyColumn::depth));
      rc.top = finiteOrNone(lengthBelow + out.stringLength - *run);
      if (rc.top) rc.bottom = finiteOrNone(*rc.top + effective[i].value_or(0));
      rc.metalDispTotal = finiteOrNone(engine.numberAt(i, TallyColumn::metalDispTotal));
      rc.fullDispTotal = finiteOrNone(engine.numberAt(i, TallyColumn::fullDispTotal));
      rc.airWeightTotal = finiteOrNone(engine.numberAt(i, TallyColumn::airWeightTotal));
      rc.buoyedWeightTotal = finiteOrNone(engine.numberAt(i, TallyColumn::buoyedWeightTotal));
      rc.notes = notesOf[i];
    }
    out.rows.append(std::move(rc));
  }

  if (!sheet.customColumns.isEmpty())
    for (int i = 0; i < n; ++i) {
      const StringItem& row = sheet.items[i];
      OrderedMap<QString, QString> texts;
      for (const CustomColumn& c : sheet.customColumns) {
        const QString key = c.key();
        if (row.formulas.contains(key) || !c.formula.isEmpty())
          texts.set(key, shownOf(engine, i, key));
        else
          texts.set(key, row.custom.valueOr(c.id, QString()));
      }
      out.customTexts.insert(row.key, texts);
    }

  // Every per-cell formula and typed value lands in the cells.
  for (int i = 0; i < n; ++i) {
    const StringItem& row = sheet.items[i];
    for (const auto& [key, text] : row.formulas) shownOf(engine, i, key);
    for (const auto& [key, text] : row.overrides) shownOf(engine, i, key);
  }
  engine.totalsTyped();
  out.errors = engine.errors();

  out.stands = out.joints / engine.standSize();
  out.oddJoints = out.joints - out.stands * engine.standSize();
  out.weights = StringWeights::of(out.sheet, effective);
  out.cells = engine.cells();
  out.overridden = engine.notes();
  return out;
}
