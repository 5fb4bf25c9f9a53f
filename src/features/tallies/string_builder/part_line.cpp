#include "features/tallies/string_builder/part_line.h"
#include "core/utils/size_text.h"

#include "features/datasheets/models/tubular_spec.h"
#include "features/tallies/widgets/tally_labels.h"
#include "l10n/app_localizations_fwd.h"

#include <QStringList>

std::optional<QString> specText(const std::optional<PipeSpec>& spec, const TallyFormat& f) {
  if (!spec) return std::nullopt;
  const QString label = spec->label.trimmed();
  if (!label.isEmpty()) return label;
  QStringList pieces;
  // The size one left-to-right run ("5 1/2 in", never "1/2 5 in" right to left).
  if (spec->od) pieces << SizeText::figure(f.size(spec->od) + QLatin1Char(' ') + f.sizeUnit());
  if (spec->weight) pieces << f.weightPerFt(spec->weight) + QLatin1Char(' ') + f.weightPerFtUnit();
  if (!spec->grade.trimmed().isEmpty()) pieces << TubularSpec::gradeName(spec->grade.trimmed());
  if (!spec->connection.trimmed().isEmpty()) pieces << spec->connection.trimmed();
  if (pieces.isEmpty()) return std::nullopt;
  return pieces.join(QLatin1Char(' '));
}

QString CombinedTable::partLine(const AppLocalizations& l, const SegmentCalc& part, int index, const TallyFormat& f) {
  QStringList pieces;
  pieces << QString::number(index + 1) + QStringLiteral(". ") + TallyKindLabels::label(part.segment.sheet.kind, l);
  const QString title = part.segment.title();
  if (!title.isEmpty()) pieces << title;
  if (const auto spec = specText(part.ownSheet.spec, f)) pieces << *spec;
  pieces << f.lengthWithUnit(part.ownCalc.stringLength);
  pieces << f.lengthWithUnit(part.top) + QStringLiteral(" \u2013 ") + f.lengthWithUnit(part.bottom);
  return pieces.join(QStringLiteral(" \u00B7 "));
}
