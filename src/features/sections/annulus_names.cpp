#include "features/sections/annulus_names.h"

#include "core/utils/size_text.h"
#include "core/widgets/section_type_sheet.h"
#include "l10n/kill_sheet_screens_texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// "OD: 9.625"" and "ID: 8.681"", one or both, as the calculations write them.
QString sizes(const AppLocalizations& l, const QString& inner) {
  static const QRegularExpression piece(QStringLiteral(R"re(^(OD|ID): ([^"]*)"$)re"));
  QStringList out;
  // The sizes are separated by single spaces and hold none themselves.
  static const QRegularExpression split(QStringLiteral(R"re((?<=") (?=[OI]D: ))re"));
  for (const QString& part : inner.split(split)) {
    const QRegularExpressionMatch m = piece.match(part);
    if (!m.hasMatch()) return SizeText::own(inner);
    const QString size = m.captured(2) + SizeText::kInchMark;
    out << (m.captured(1) == QLatin1String("OD") ? killSheetScreensTexts(l).ksOdMark(size)
                                                 : killSheetScreensTexts(l).ksIdMark(size));
  }
  // The marks and their sizes read as one left-to-right run: "(OD: 5.000")", never
  // "(5.000" :OD)", in a right-to-left line.
  return SizeText::ltr(out.join(QLatin1Char(' ')));
}

}  // namespace

QString annulusName(const AppLocalizations& l, const QString& stored) {
  if (stored.isEmpty() || localeNameOf(l).startsWith(QLatin1String("en"))) return stored;
  // type, then " (sizes)" when the row has sizes, then " [kind]" when it has one.
  static const QRegularExpression shape(
      QStringLiteral(R"re(^(.*?)(?: \(((?:OD|ID): [^()]*)\))?(?: \[([^\[\]]*)\])?$)re"));
  const QRegularExpressionMatch m = shape.match(stored);
  if (!m.hasMatch() || m.captured(1).isEmpty()) return stored;
  QString out = sectionTypeLabel(l, m.captured(1).trimmed());
  if (m.capturedLength(2) > 0) out += QStringLiteral(" (") + sizes(l, m.captured(2)) + QLatin1Char(')');
  if (m.capturedLength(3) > 0)
    out += QStringLiteral(" [") + sectionTypeLabel(l, m.captured(3).trimmed()) + QLatin1Char(']');
  return out;
}
