#include "features/tallies/services/tally_names.h"

#include "core/units/unit_text.h"
#include "core/utils/size_text.h"

#include <QRegularExpression>

QString TallyNames::clean(const QString& text) {
  static const QRegularExpression inch(QStringLiteral("(\\d)\\s*(?:[\"\u201D\u2033]|in(?![\\p{L}\\p{N}_])\\.?)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QString t = text;
  t.replace(inch, QStringLiteral("\\1 in"));
  t.replace(blanks, QStringLiteral(" "));
  return t.trimmed();
}

QString TallyNames::size(double inches) {
  if (auto f = SizeText::fraction(inches)) {
    QString t = *f;
    const int space = t.indexOf(QLatin1Char(' '));
    if (space >= 0) t[space] = QLatin1Char('-');
    return t;
  }
  return UnitFormat::trimZeros(QString::number(inches, 'f', 3));
}

QString TallyNames::toolName(ItemType type, const QString& name) {
  const QString own = clean(name);
  if (!own.isEmpty()) return own;
  QString spaced;
  for (QChar c : nameOf(type)) {
    if (c.isUpper()) spaced += QLatin1Char(' ');
    spaced += c.toLower();
  }
  spaced = spaced.trimmed();
  if (spaced.isEmpty()) return QStringLiteral("Tool");
  spaced[0] = spaced[0].toUpper();
  return spaced;
}

QString TallyNames::describe(const TallySheet& sheet) {
  const QString prefix = sheet.spec && sheet.spec->od ? size(*sheet.spec->od) + QStringLiteral(" in ") : QString();
  switch (sheet.kind) {
    case TallyKind::string: return QStringLiteral("Combined string");
    case TallyKind::casing: return prefix + QStringLiteral("casing");
    case TallyKind::drillPipe: return prefix + QStringLiteral("drill pipe");
    case TallyKind::bha: break;
  }
  QStringList tools;
  for (const StringItem& r : sheet.items)
    if (r.status == ItemStatus::inString && r.type != ItemType::free) tools << toolName(r.type, r.name);
  if (tools.isEmpty()) return QStringLiteral("BHA");
  if (tools.size() == 1) return tools.first();
  return QStringLiteral("BHA: ") + tools.first() + QStringLiteral(" to ") + tools.last();
}

QString TallyNames::prefixFor(const QString& request) {
  static const QRegularExpression demo(
      QStringLiteral("\\bdemo\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  if (demo.match(request).hasMatch() || request.contains(QStringLiteral("تجريبي")) ||
      request.contains(QStringLiteral("مثال")))
    return kDemoPrefix;
  return {};
}

QString TallyNames::withPrefix(const QString& prefix, const QString& text) {
  if (prefix.isEmpty() || text.toLower().startsWith(QLatin1String("demo"))) return text;
  return prefix + text;
}

QString TallyNames::fit(const QString& text) {
  if (text.size() <= 70) return text;
  int cut = 69;
  if (text[cut - 1].isHighSurrogate()) --cut;
  return text.left(cut) + QChar(0x2026);
}

QString TallyNames::forSheet(const TallySheet& sheet, const QString& request) {
  QString name = clean(sheet.header.title);
  if (!name.isEmpty()) {
    const QString well = clean(sheet.header.well);
    if (!well.isEmpty()) name += QStringLiteral(" \u00B7 ") + well;
  } else {
    name = describe(sheet);
  }
  return fit(withPrefix(prefixFor(request), name));
}

QString TallyNames::forString(const StringBuild& build, const QStringList& partNames, const QString& request) {
  QString name = clean(build.header.title);
  if (name.isEmpty()) {
    name = build.runType == RunType::linerRun    ? QStringLiteral("Liner run")
           : build.runType == RunType::casingRun ? QStringLiteral("Casing run")
                                                 : QStringLiteral("Combined string");
    if (!partNames.isEmpty()) {
      QStringList parts;
      for (QString p : partNames) {
        if (p.startsWith(kDemoPrefix)) p.remove(0, kDemoPrefix.size());
        parts << p;
      }
      name += QStringLiteral(": ") + parts.join(QStringLiteral(" + "));
    }
  }
  return fit(withPrefix(prefixFor(request), name));
}

QString TallyNames::free(const QString& wished, const QStringList& taken) {
  QSet<QString> lower;
  for (const QString& t : taken) lower.insert(t.toLower());
  if (!lower.contains(wished.toLower())) return wished;
  for (long long n = 2;; ++n) {
    const QString candidate = wished + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    if (!lower.contains(candidate.toLower())) return candidate;
  }
}
