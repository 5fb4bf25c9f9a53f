/*
 * Turns a typed request for a flange into a search for the data sheets and a reply, using pattern
 * matching and the given rows. resolve is the entry: it checks that the request is about showing a
 * flange, reads size and pressure from the text, and looks for an exact row and then for the
 * nearest one. Sizes are compared as inches in decimals, while the texts for the reply and the
 * search are built from the row's own stored size.
 */
#include "agent/tools/flange_command.h"

#include "core/utils/json.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// Rounds halves away from zero and puts in thousands separators: 12345.6 gives "12,346". A value
// such as -0.4 rounds to zero and gets no minus sign.
QString wholeText(double v) {
  const double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  QString digits = QString::number(static_cast<long long>(std::fabs(r)));
  // Works from the right so that earlier insertions do not shift later positions: "1234567" gets a
  // comma at 4, then at 1, giving "1,234,567".
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return (r < 0 ? QStringLiteral("-") : QString()) + digits;
}

// Whole thousands take the short form, 10000 as "10k"; other values are written out, 2500 as
// "2,500".
QString searchPressure(double psi) {
  if (psi >= 1000 && std::fmod(psi, 1000) == 0)
    return QString::number(static_cast<long long>(psi / 1000)) + QLatin1Char('k');
  return wholeText(psi);
}

QString psiText(double psi) { return wholeText(psi) + QStringLiteral(" psi"); }

// Brings stored spellings to one form: 13-5/8" becomes "13 5/8". rowSize relies on the single
// spaces this leaves.
QString sizeText(const Json& row) {
  QString s = json::textOr(row, "size");
  s.remove(QLatin1Char('"'));
  s.replace(QLatin1Char('-'), QLatin1Char(' '));
  return s.simplified();
}

// Gives the size in inches: "13 5/8" is 13 + 5/8 = 13.625. A missing size gives 0, and a fraction
// that cannot be read or has a zero denominator leaves the whole part alone.
double rowSize(const Json& row) {
  const QStringList parts = sizeText(row).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return 0;
  bool ok = false;
  double v = parts[0].toDouble(&ok);
  if (!ok) v = 0;
  if (parts.size() > 1) {
    const QStringList frac = parts[1].split(QLatin1Char('/'));
    if (frac.size() == 2) {
      bool a = false, b = false;
      const double n = frac[0].toDouble(&a), d = frac[1].toDouble(&b);
      if (a && b && d != 0) v += n / d;
    }
  }
  return v;
}

std::optional<double> pressureOf(const Json& row) { return json::real(row, "workingPressure"); }

// For the reply, as in "13 5/8 in, 10,000 psi"; queryFor gives the same row as "13 5/8 10k". Both
// drop the pressure when the row has none.
QString label(const Json& row) {
  QString out = sizeText(row) + QStringLiteral(" in");
  if (const std::optional<double> p = pressureOf(row)) out += QStringLiteral(", ") + psiText(*p);
  return out;
}

QString queryFor(const Json& row) {
  QString out = sizeText(row);
  if (const std::optional<double> p = pressureOf(row)) out += QLatin1Char(' ') + searchPressure(*p);
  return out;
}

// Fields that are missing or empty are left out, so the line holds what the row stores and falls
// back to a fixed sentence when nothing is there.
QString summary(const Json& row) {
  QStringList parts;
  if (const std::optional<long long> n = json::whole(row, "studQty"))
    parts << QString::number(*n) + QStringLiteral(" studs");
  if (const QString d = json::textOr(row, "studDiameter"); !d.isEmpty()) parts << QStringLiteral("stud diameter ") + d;
  if (const QString l = json::textOr(row, "studLength"); !l.isEmpty()) parts << QStringLiteral("stud length ") + l;
  QStringList gasket;
  for (const char* k : {"gasketType", "gasketNumber"})
    if (const QString g = json::textOr(row, k); !g.isEmpty()) gasket << g;
  if (!gasket.isEmpty()) parts << QStringLiteral("gasket ") + gasket.join(QLatin1Char('-'));
  if (const std::optional<double> t = json::real(row, "muTorque"))
    parts << QStringLiteral("make-up torque ") + wholeText(*t) + QStringLiteral(" ft-lb");
  if (const QString g = json::textOr(row, "grade"); !g.isEmpty()) parts << g;
  if (parts.isEmpty()) return QStringLiteral("No additional specifications are stored.");
  return parts.join(QStringLiteral(" • "));
}

}  // namespace

// Needs a fraction: "13-5/8" and "13 5/8" both give the text "13 5/8" and 13.625, while a plain
// "11" gives none. The lookbehind keeps a match from starting inside a longer number.
std::optional<std::pair<QString, double>> FlangeCommand::sizeIn(const QString& t) {
  static const QRegularExpression re(QStringLiteral("(?<!\\d)(\\d{1,2})\\s*[- ]?\\s*(\\d+)\\s*/\\s*(\\d+)"));
  const QRegularExpressionMatch m = re.match(t);
  if (!m.hasMatch()) return std::nullopt;
  const double whole = m.captured(1).toDouble(), num = m.captured(2).toDouble(), den = m.captured(3).toDouble();
  if (den == 0) return std::nullopt;
  return std::make_pair(m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char('/') + m.captured(3),
                        whole + num / den);
}

// Expects lowercase text, as the patterns know only "k" and "psi". The short form is tried first,
// so "10k" and "10k psi" give 10000; a written-out number needs four or five digits and "psi"
// after it.
std::optional<double> FlangeCommand::pressureIn(const QString& t) {
  static const QRegularExpression thousands(QStringLiteral("(?<![\\d.,])(\\d+(?:\\.\\d+)?)\\s*k(?:\\s*psi)?\\b"));
  static const QRegularExpression plain(QStringLiteral("(?<![\\d.,])\\b(\\d{4,5})\\s*psi\\b"));
  if (const QRegularExpressionMatch m = thousands.match(t); m.hasMatch()) return m.captured(1).toDouble() * 1000;
  if (const QRegularExpressionMatch m = plain.match(t); m.hasMatch()) return m.captured(1).toDouble();
  return std::nullopt;
}

// Returns none when the request is not a command to show a flange, which leaves it to the caller.
// Past that check every path returns a command, even with no flange rows.
std::optional<DatasheetAssistantCommand> FlangeCommand::resolve(const QString& request, const QList<Json>& rows) {
  static const QRegularExpression verb(QStringLiteral("\\b(show|find|search|open|display|disply|see|look\\s*up)\\b"));
  const QString t = request.toLower();
  if (!verb.match(t).hasMatch() || !t.contains(QLatin1String("flange"))) return std::nullopt;
  const std::optional<std::pair<QString, double>> size = sizeIn(t);
  const std::optional<double> pressure = pressureIn(t);
  QList<Json> flanges;
  for (const Json& r : rows)
    if (json::textOr(r, "type") == QLatin1String("Flange")) flanges << r;
  if (flanges.isEmpty())
    return DatasheetAssistantCommand{QString(), QStringLiteral("Flange"),
                                     QStringLiteral("There are no flange records in Data Sheets yet.")};
  // An empty query opens the flange sheets without a filter.
  if (!size && !pressure)
    return DatasheetAssistantCommand{QString(), QStringLiteral("Flange"),
                                     QStringLiteral("I opened the flange data sheets.")};
  if (!size)
    return DatasheetAssistantCommand{
        searchPressure(*pressure), QStringLiteral("Flange"),
        QStringLiteral("I opened the flange data sheets filtered to ") + psiText(*pressure) + QLatin1Char('.')};
  // The first row that fits wins. The tolerance absorbs floating-point error and is far below a
  // step of 1/16 (0.0625), so neighbouring sizes stay apart. When a pressure was asked for, a row
  // without one does not match.
  for (const Json& r : flanges) {
    if (std::fabs(rowSize(r) - size->second) >= 0.001) continue;
    if (pressure && pressureOf(r) != pressure) continue;
    return DatasheetAssistantCommand{
        queryFor(r), QStringLiteral("Flange"),
        QStringLiteral("I opened the ") + label(r) + QStringLiteral(" flange in Data Sheets.\n\n") + summary(r)};
  }
  // The asked pressure outranks the size: the nearest size is sought among rows of that pressure,
  // and among all flanges only if no row has it.
  QList<Json> pool;
  if (pressure)
    for (const Json& r : flanges)
      if (pressureOf(r) == pressure) pool << r;
  if (pool.isEmpty()) pool = flanges;
  // The nearest size; of equally near ones the first in the data sheets' order.
  const Json* best = &pool.front();
  // The strict comparison keeps the earlier row on a tie. Asked for 13 5/8 with rows of 11 and 16
  // 3/4, the distances are 2.625 and 3.125, so 11 is chosen.
  for (const Json& r : pool)
    if (std::fabs(rowSize(r) - size->second) < std::fabs(rowSize(*best) - size->second)) best = &r;
  QString asked = size->first + QStringLiteral(" in");
  if (pressure) asked += QStringLiteral(", ") + psiText(*pressure);
  return DatasheetAssistantCommand{
      queryFor(*best), QStringLiteral("Flange"),
      QStringLiteral("I could not find a ") + asked +
          QStringLiteral(" flange in Data Sheets. I opened the closest available match: ") + label(*best) +
          QStringLiteral(".\n\n") + summary(*best)};
}
