#include "features/datasheets/models/tubular_spec.h"

#include "agent/bridge/tubular_lookup.h"
#include "features/datasheets/controllers/datasheet_query.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
std::optional<QString> nonBlank(const std::optional<QString>& s) {
  if (!s || s->trimmed().isEmpty()) return std::nullopt;
  return s;
}

QString joined(std::initializer_list<std::optional<QString>> parts) {
  QStringList out;
  for (const auto& p : parts)
    if (p) out << *p;
  return out.join(TubularSpec::kSeparator);
}
}  // namespace

TubularSpec TubularSpec::from(const TubularData& row) {
  TubularSpec s;
  s.type = row.type;
  s.size = sizeLabel(row.size);
  s.odInches = row.searchKeys().od;
  s.idInches = row.pipeID;
  s.weightLbFt = row.adjustedWeight ? row.adjustedWeight : row.nominalWeight;
  s.grade = nonBlank(row.grade);
  if (s.grade) s.grade = gradeName(*s.grade);
  s.thread = nonBlank(row.thread);
  if (!s.thread) s.thread = nonBlank(row.connName);
  s.capacityBblFt = row.fluidCapacity;
  s.displacementBblFt = row.fluidDisplacement;
  return s;
}

QString TubularSpec::sizeLabel(const QString& size) {
  static const QRegularExpression marks(QStringLiteral("(inches|inch|in\\b|\"|\u201D)"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression mixed(QStringLiteral(R"(^(\d+)\s*-\s*(\d+/\d+))"));
  QString t = size;
  t.remove(marks);
  t = t.trimmed();
  t.replace(mixed, QStringLiteral("\\1 \\2"));
  if (t.isEmpty()) return QString();
  return t + QLatin1Char('"');
}

QString TubularSpec::number(std::optional<double> x) {
  if (!x || !std::isfinite(*x)) return QString();
  QString t = QString::number(*x, 'f', 6);
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  return t;
}

QString TubularSpec::gradeName(const QString& stored) {
  static const QRegularExpression typed(QStringLiteral(R"(^([A-Z]{1,2}-\d+)\.(\d+)$)"));
  static const QRegularExpression chrome(QStringLiteral(R"(^([A-Z]{1,2}-\d+)\.(\d+)CR$)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QString t = stored.trimmed();
  if (const auto m = typed.match(t); m.hasMatch()) return m.captured(1) + QStringLiteral(" Type ") + m.captured(2);
  if (const auto m = chrome.match(t); m.hasMatch())
    return m.captured(1) + QLatin1Char(' ') + m.captured(2) + QStringLiteral("Cr");
  return stored;
}

std::optional<QString> TubularSpec::weightText() const {
  if (!weightLbFt) return std::nullopt;
  return number(weightLbFt) + QStringLiteral(" lb/ft");
}

QString TubularSpec::oneLine() const { return joined({size, weightText(), grade, thread}); }
QString TubularSpec::details() const { return joined({weightText(), grade, thread}); }
QString TubularSpec::remarks() const { return joined({grade, weightText(), thread}); }

QString TubularSpec::sizeText() const {
  QString t = size;
  t.remove(QLatin1Char('"'));
  return t.trimmed();
}

QList<TubularData> pickerSearch(const QList<TubularData>& rows, const QString& text,
                                const std::optional<QString>& type) {
  QString t = text;
  t.replace(QChar(0x00B7), QLatin1Char(' '));
  const DatasheetQuery q = DatasheetQuery::parse(t);
  struct Hit {
    int score;
    qsizetype index;
  };
  std::vector<Hit> hits;
  hits.reserve(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (type && rows[i].type != *type) continue;
    if (const auto s = q.score(rows[i])) hits.push_back({*s, i});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  QList<TubularData> out;
  out.reserve(static_cast<qsizetype>(hits.size()));
  for (const Hit& h : hits) out.append(rows[h.index]);
  return out;
}

QString datasheetTypeFor(const QString& word) {
  const QString w = word.toLower();
  for (const char* part : {"casing", "liner", "riser", "tubing"})
    if (w.contains(QLatin1String(part))) return QStringLiteral("Casing/Tubing");
  if (w == QLatin1String("heavy weight dp") || w == QLatin1String("hwdp") || w == QLatin1String("heavy weight"))
    return QStringLiteral("HWDP");
  return word;
}
