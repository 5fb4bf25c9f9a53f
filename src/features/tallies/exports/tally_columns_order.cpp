#include "features/tallies/exports/tally_report.h"

#include <QSet>

using C = TallyColumn;

const QList<TallyColumn>& TallyReport::offeredColumns(TallyKind kind) {
  // clang-format off
  static const QList<TallyColumn> bha{C::item, C::length, C::runningTotal, C::depth, C::serial, C::bottomConnection,
                                      C::topConnection, C::od, C::id, C::fishNeckOd, C::fishNeckLength, C::gaugeOd,
                                      C::weight, C::grade, C::vendor, C::status, C::remarks, C::metalDisp,
                                      C::metalDispTotal, C::fullDisp, C::fullDispTotal, C::airWeightTotal,
                                      // clang-format on
                                      C::buoyedWeightTotal};
  // clang-format off
  static const QList<TallyColumn> casing{C::item, C::stand, C::length, C::effectiveLength, C::runningTotal, C::depth,
                                         C::serial, C::status, C::centralizers, C::od, C::id, C::weight, C::grade,
                                         C::bottomConnection, C::topConnection, C::remarks, C::metalDisp,
                                         C::metalDispTotal, C::fullDisp, C::fullDispTotal, C::airWeightTotal,
                                         // clang-format on
                                         C::buoyedWeightTotal};
  // clang-format off
  static const QList<TallyColumn> pipe{C::item, C::stand, C::length, C::runningTotal, C::depth, C::serial, C::status,
                                       C::od, C::id, C::weight, C::grade, C::bottomConnection, C::topConnection,
                                       C::remarks, C::metalDisp, C::metalDispTotal, C::fullDisp, C::fullDispTotal,
                                       C::airWeightTotal, C::buoyedWeightTotal};
  // clang-format on
  switch (kind) {
    case TallyKind::bha: return bha;
    case TallyKind::casing: return casing;
    default: return pipe;
  }
}

QList<TallyColumn> TallyReport::columnsOf(const TallySheet& tally, const TallySettings& settings) {
  if (!tally.layout.columns) return settings.columnsFor(tally.kind);
  const QList<TallyColumn>& offered = offeredColumns(tally.kind);
  QList<TallyColumn> out;
  for (const QString& key : *tally.layout.columns) {
    const auto c = tallyColumnByName(key);
    if (c && offered.contains(*c) && !out.contains(*c)) out << *c;
  }
  return out;
}

QStringList TallyReport::orderOf(const TallySheet& tally, const QStringList& builtIns) {
  QStringList custom;
  for (const CustomColumn& c : tally.customColumns) custom << c.key();
  const QSet<QString> customSet(custom.begin(), custom.end());
  const QSet<QString> builtInSet(builtIns.begin(), builtIns.end());
  const auto& layoutList = tally.layout.columns;
  bool namesCustom = false;
  if (layoutList)
    for (const QString& k : *layoutList)
      if (customSet.contains(k)) {
        namesCustom = true;
        break;
      }
  if (!namesCustom) return builtIns + custom;
  QStringList out;
  QSet<QString> taken;
  for (const QString& k : *layoutList)
    if ((builtInSet.contains(k) || customSet.contains(k)) && !taken.contains(k)) {
      out << k;
      taken.insert(k);
    }
  for (const QString& k : builtIns)
    if (!taken.contains(k)) {
      out << k;
      taken.insert(k);
    }
  for (const QString& k : custom)
    if (!taken.contains(k)) {
      out << k;
      taken.insert(k);
    }
  return out;
}

QStringList TallyReport::screenColumns(const TallySheet& tally, const TallySettings& settings) {
  QStringList names;
  for (TallyColumn c : columnsOf(tally, settings)) names << nameOf(c);
  return QStringList{QStringLiteral("number")} + orderOf(tally, names);
}

QString TallyReport::columnLetter(int index) {
  QString out;
  long long n = static_cast<long long>(std::max(0, index)) + 1;
  while (n > 0) {
    const long long r = (n - 1) % 26;
    out.prepend(QChar(static_cast<char16_t>(u'A' + r)));
    n = (n - 1) / 26;
  }
  return out;
}
