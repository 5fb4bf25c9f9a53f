#include "agent/checks/value_sources.h"

#include "core/utils/number_parser.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int kMaxDecimals = 15;

// Constants that stand in every answer and are never a figure of the user's.
constexpr double kConstants[] = {0.052, 1029.4, 7.48052, 42.0, 0.1781, 5.6146};

const QRegularExpression& numberPattern() {
  static const QRegularExpression re(
      QStringLiteral(R"((?<![\d.])(\d+(?:\.\d+)?)[\s-]+(\d+)/(\d+)(?!\d)|(?<![\d.])(\d+)/(\d+)(?![\d/])|)"
                     R"((\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:[.,]\d+)?))"));
  return re;
}

const QRegularExpression& figurePattern() {
  static const QRegularExpression re(
      QStringLiteral(R"((?<![\w.,/])(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?(?:[\s-]+\d+/\d+)?|\d+/\d+))"
                     R"(\s*(?:ppg|psi|ft|feet|m|in(?!\s+[a-z])|inch|inches|"|bbl/min|bbl/ft|bbls/ft|bbl|bbls|bpm|spm|)"
                     R"(gpm|lb/ft|lbm/ft|lb|lbs|klb|klbs|pcf|sg|gal|stand|stands|joint|joints|jts|°f|°c)(?![a-z]))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& flatPattern() {
  static const QRegularExpression re(QStringLiteral(
      "[\\s\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}\\-_\\x{2010}-\\x{2015}]+"));
  return re;
}

bool isThousandsGrouped(const QString& s) {
  static const QRegularExpression re(QStringLiteral(R"(^\d{1,3}(?:,\d{3})+(?:\.\d+)?$)"));
  return re.match(s).hasMatch();
}

}  // namespace

QString ValueSources::westernDigits(const QString& text) { return NumberParser::normalizeDigits(text); }

QString ValueSources::flat(const QString& text) { return text.toLower().remove(flatPattern()); }

double ValueSources::roundTo(double x, int decimals) {
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const double scale = std::pow(10.0, decimals);
  const double scaled = x * scale;
  // Past 2^53 a double has no fraction left to round (and an infinity must not appear).
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) return x;
  return std::round(scaled) / scale;
}

int ValueSources::decimalsOf(double value) {
  if (!std::isfinite(value)) return 0;
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return 0;
  const std::string_view text(buf, end - buf);
  const auto point = text.find('.');
  if (point == std::string_view::npos || text.ends_with(".0")) return 0;
  return std::min(int(text.size() - point - 1), kMaxDecimals);
}

std::optional<WrittenNumber> ValueSources::readWritten(const QString& written) {
  static const QRegularExpression joint(QStringLiteral(R"((?<=\d)[\s-]+(?=\d+/))"));
  const QString trimmed = written.trimmed();
  QString text = trimmed;
  text.replace(joint, QStringLiteral(" "));
  const auto value = NumberParser::parse(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  int decimals = 0;
  if (trimmed.contains(u'/')) {
    decimals = 4;
  } else {
    QString plain = trimmed;
    if (isThousandsGrouped(plain)) plain.remove(u',');
    else plain.replace(u',', u'.');
    const qsizetype point = plain.indexOf(u'.');
    decimals = point < 0 ? 0 : int(plain.size() - point - 1);
  }
  return WrittenNumber{std::min(decimals, kMaxDecimals), *value};
}

QList<WrittenNumber> ValueSources::numbersIn(const QString& text) {
  QList<WrittenNumber> out;
  auto it = numberPattern().globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    if (const auto n = readWritten(m.captured(0))) out << *n;
    if (m.hasCaptured(1))
      if (const auto whole = readWritten(m.captured(1))) out << *whole;
  }
  return out;
}

void ValueSources::add(ValueParent parent, const QString& text) {
  if (text.trimmed().isEmpty()) return;
  const QString western = westernDigits(text);
  texts_[index(parent)] << flat(western);
  for (const WrittenNumber& n : numbersIn(western)) numbers_[index(parent)].insert(n.value);
}

ValueSources ValueSources::withUserTexts(const QStringList& userTexts) const {
  ValueSources copy;
  for (ValueParent p : {ValueParent::file, ValueParent::tool, ValueParent::memory}) {
    copy.texts_[index(p)] = texts_[index(p)];
    copy.numbers_[index(p)] = numbers_[index(p)];
  }
  for (const QString& t : userTexts) copy.addUser(t);
  return copy;
}

std::optional<ValueParent> ValueSources::parentOf(const WrittenNumber& n) const {
  const double target = roundTo(n.value, n.decimals);
  // Only numbers within one unit of the last place can round to the same value.
  const double step = std::pow(10.0, -std::clamp(n.decimals, 0, kMaxDecimals));
  const double reach = std::max(step, std::fabs(n.value) * 1e-12);
  for (ValueParent p : {ValueParent::user, ValueParent::file, ValueParent::tool, ValueParent::memory}) {
    const std::set<double>& held = numbers_[index(p)];
    for (auto it = held.lower_bound(n.value - reach); it != held.end() && *it <= n.value + reach; ++it)
      if (roundTo(*it, n.decimals) == target) return p;
  }
  return std::nullopt;
}

std::optional<ValueParent> ValueSources::parentOf(double value) const {
  if (!std::isfinite(value)) return std::nullopt;
  return parentOf(WrittenNumber{decimalsOf(value), value});
}

std::optional<ValueParent> ValueSources::parentOf(const QString& written) const {
  const auto n = readWritten(westernDigits(written).trimmed());
  if (!n) return std::nullopt;
  return parentOf(*n);
}

bool ValueSources::hasText(const QString& text) const {
  const QString needle = flat(westernDigits(text));
  if (needle.isEmpty()) return false;
  for (const QStringList& list : texts_)
    for (const QString& t : list)
      if (t.contains(needle)) return true;
  return false;
}

QStringList ValueSources::unsourcedFigures(const QString& text) const {
  static const QRegularExpression marker(QStringLiteral(R"(^(\d+[.)]|[-*•])\s+)"));
  QStringList out;
  const QStringList lines = westernDigits(text).split(u'\n');
  for (const QString& raw : lines) {
    QString line = raw.trimmed();
    if (line.startsWith(u'|') || line.contains(QLatin1String("<next>"), Qt::CaseInsensitive)) continue;
    line.remove(marker);
    auto it = figurePattern().globalMatch(line);
    while (it.hasNext()) {
      const auto m = it.next();
      const QString figure = m.captured(1).trimmed();
      const auto n = readWritten(figure);
      if (!n) continue;
      if (std::find(std::begin(kConstants), std::end(kConstants), n->value) != std::end(kConstants)) continue;
      if (parentOf(*n)) continue;
      out << m.captured(0).trimmed();
    }
  }
  return out;
}
