#include "features/kill_sheet/calculations/lite_annulus.h"

#include "core/units/oilfield_number.h"
#include "features/kill_sheet/calculations/kill_math.h"

#include <QHash>
#include <cmath>
#include <algorithm>

namespace liteannulus {

namespace {
struct Wellbore {
  double bottom, size;
  QString type;
};
struct StringPiece {
  double top, bottom, od;
  QString type;
};
QString keyOf(const LiteAnnularSection& a) {
  return a.holeSize + QLatin1Char('|') + a.pipeOd + QLatin1Char('|') + a.length + QLatin1Char('|') + a.itemType;
}
}  // namespace

std::optional<double> capacityOf(const QString& holeSize, const QString& pipeOd) {
  const auto hole = killmath::read(holeSize, UnitKind::size), od = killmath::read(pipeOd, UnitKind::size);
  if (!hole || !od || !(*hole > 0) || !(*od >= 0) || !(*hole > *od)) return std::nullopt;
  const double c = (*hole * *hole - *od * *od) / kPipeConstant;
  if (!std::isfinite(c)) return std::nullopt;
  return c;
}

QString capacityText(double capacity) { return killmath::fixed(capacity, 6); }

namespace {
// Gives a row without a capacity of the crew's the one its sizes give.
void compute(LiteAnnularSection& row) {
  const bool own = row.capacity && !row.capacity->trimmed().isEmpty() && !row.capacityComputed;
  if (own) return;
  if (const auto c = capacityOf(row.holeSize, row.pipeOd)) {
    row.capacity = capacityText(*c);
    row.capacityComputed = true;
  } else if (row.capacityComputed) {
    row.capacity.reset();
    row.capacityComputed = false;
  }
}
}  // namespace

QList<LiteAnnularSection> generate(const LiteSheetState& s) {
  QList<Wellbore> bores;
  for (const auto& c : s.casings) {
    const auto bottom = killmath::read(c.shoeMd, UnitKind::length);
    auto size = killmath::read(c.id, UnitKind::size);
    if (!size) size = killmath::read(c.shoeSize, UnitKind::size);
    if (bottom && size) bores.append({*bottom, *size, c.itemType});
  }
  for (const auto& h : s.holes) {
    const auto bottom = killmath::read(h.wellMd, UnitKind::length), size = killmath::read(h.holeSize, UnitKind::size);
    if (bottom && size) bores.append({*bottom, *size, h.itemType});
  }
  std::stable_sort(bores.begin(), bores.end(),
                   [](const Wellbore& a, const Wellbore& b) { return a.bottom < b.bottom; });

  QList<StringPiece> pieces;
  double d = 0;
  for (const auto& r : s.drillStrings) {
    const auto len = killmath::read(r.length, UnitKind::length), od = killmath::read(r.od, UnitKind::size);
    if (!len || !od || !(*len > 0)) continue;
    pieces.append({d, d + *len, *od, r.itemType});
    d += *len;
  }

  // Only the capacities the crew typed carry over; computed ones are worked out again.
  QHash<QString, QString> typed;
  for (const auto& a : s.annulars)
    if (a.capacity && !a.capacity->isEmpty() && !a.capacityComputed) typed.insert(keyOf(a), *a.capacity);

  QList<LiteAnnularSection> out;
  for (const auto& a : s.annulars)
    if (!a.isGenerated) {
      out.append(a);
      compute(out.last());
    }

  double p = 0;
  for (const auto& w : bores) {
    for (const auto& sp : pieces) {
      const double top = std::max(p, sp.top), bottom = std::min(w.bottom, sp.bottom);
      if (!(top < bottom) || !(bottom - top > 0.01)) continue;
      LiteAnnularSection row;
      row.isGenerated = true;
      row.itemType = sp.type + QStringLiteral(" / ") + w.type;
      row.holeSize = killmath::fixed(w.size, 3);
      row.pipeOd = killmath::fixed(sp.od, 3);
      row.length = killmath::fixed(bottom - top, 2);
      const auto it = typed.constFind(keyOf(row));
      if (it != typed.constEnd()) row.capacity = *it;
      compute(row);
      out.append(row);
    }
    p = w.bottom;
  }
  return out;
}

}  // namespace liteannulus
