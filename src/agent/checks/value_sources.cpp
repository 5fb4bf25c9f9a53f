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

const QRegularExpression& figurePattern() {
  static const QRegularExpression re(
      QStringLiteral(R"((?<![\w.,/])(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:\.\d+)?(?:[\s-]+\d+/\d+)?|\d+/\d+))"
                     R"(\s*(?:ppg|psi|ft|feet|m|in(?!\s+[a-z])|inch|inches|"|bbl/min|bbl/ft|bbls/ft|bbl|bbls|bpm|spm|)"
                     R"(gpm|lb/ft|lbm/ft|lb|lbs|klb|klbs|pcf|sg|gal|stand|stands|joint|joints|jts|°f|°c)(?![a-z]))"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

bool isThousandsGrouped(const QString& s) {
  static const QRegularExpression re(QStringLiteral(R"(^\d{1,3}(?:,\d{3})+(?:\.\d+)?$)"));
  return re.match(s).hasMatch();
}

}  // namespace

QString ValueSources::westernDigits(const QString& text) { return NumberParser::normalizeDigits(text); }

QString ValueSources::flat(const QString& text) {
  // Blanks (as a JavaScript "\s" counts them), hyphens, underscores and the dashes
  // U+2010 to U+2015 go; by hand, since a long text holds hundreds of thousands.
  const QString lower = text.toLower();
  QString out;
  out.reserve(lower.size());
  for (const QChar c : lower) {
    const char16_t u = c.unicode();
    const bool gone = u == ' ' || (u >= 0x09 && u <= 0x0D) || u == '-' || u == '_' || u == 0x00A0 || u == 0x1680 ||
                      (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
                      u == 0x3000 || u == 0xFEFF || (u >= 0x2010 && u <= 0x2015);
    if (!gone) out += c;
  }
  return out;
}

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

namespace {

// The common written number, digits with at most one point inside, read without the
// general reader: a long text holds hundreds of thousands of them.
std::optional<WrittenNumber> plainDecimal(QStringView text) {
  if (text.isEmpty() || text.size() > 300) return std::nullopt;
  qsizetype point = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u == '.') {
      if (point >= 0 || i == 0 || i + 1 == text.size()) return std::nullopt;
      point = i;
    } else if (u < '0' || u > '9') {
      return std::nullopt;
    }
  }
  // Read from a narrow copy on the stack: the general reader allocates for every number.
  char narrow[300];
  for (qsizetype i = 0; i < text.size(); ++i) narrow[i] = char(text[i].unicode());
  double value = 0;
  const auto [end, ec] = std::from_chars(narrow, narrow + text.size(), value);
  if (ec != std::errc() || end != narrow + text.size() || !std::isfinite(value)) return std::nullopt;
  return WrittenNumber{point < 0 ? 0 : std::min(int(text.size() - point - 1), kMaxDecimals), value};
}

// Digits in thousands groups with an optional point ("12,500", "1,234.5"), read without
// the general reader: an Arabic paste holds tens of thousands of them.
std::optional<WrittenNumber> groupedDecimal(QStringView text) {
  const qsizetype n = text.size();
  if (n > 300) return std::nullopt;
  auto digitAt = [&](qsizetype i) { return i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; };
  qsizetype i = 0;
  while (digitAt(i)) ++i;
  if (i == 0 || i > 3) return std::nullopt;
  int groups = 0;
  while (i < n && text[i] == u',' && digitAt(i + 1) && digitAt(i + 2) && digitAt(i + 3) && !digitAt(i + 4)) {
    i += 4;
    ++groups;
  }
  if (groups == 0) return std::nullopt;
  int decimals = 0;
  if (i < n) {
    if (text[i] != u'.' || !digitAt(i + 1)) return std::nullopt;
    const qsizetype point = i++;
    while (digitAt(i)) ++i;
    if (i != n) return std::nullopt;
    decimals = int(n - point - 1);
  }
  char narrow[300];
  qsizetype k = 0;
  for (const QChar c : text)
    if (c != u',') narrow[k++] = char(c.unicode());
  double value = 0;
  const auto [end, ec] = std::from_chars(narrow, narrow + k, value);
  if (ec != std::errc() || end != narrow + k || !std::isfinite(value)) return std::nullopt;
  return WrittenNumber{std::min(decimals, kMaxDecimals), value};
}

}  // namespace

std::optional<WrittenNumber> ValueSources::readWritten(const QString& written) {
  static const QRegularExpression joint(QStringLiteral(R"((?<=\d)[\s-]+(?=\d+/))"));
  const QString trimmed = written.trimmed();
  if (const auto plain = plainDecimal(trimmed)) return plain;
  if (const auto grouped = groupedDecimal(trimmed)) return grouped;
  QString text = trimmed;
  if (text.contains(u'/')) text.replace(joint, QStringLiteral(" "));
  const auto value = NumberParser::parse(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  int decimals = 0;
  if (trimmed.contains(u'/')) {
    decimals = 4;
  } else {
    QString plain = trimmed;
    if (plain.contains(u',')) {
      if (isThousandsGrouped(plain)) plain.remove(u',');
      else plain.replace(u',', u'.');
    }
    const qsizetype point = plain.indexOf(u'.');
    decimals = point < 0 ? 0 : int(plain.size() - point - 1);
  }
  return WrittenNumber{std::min(decimals, kMaxDecimals), *value};
}

namespace {

bool digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool blankOrHyphen(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || (u >= 0x09 && u <= 0x0D) || u == '-';
}

// The numbers of a text, left to right, as the pattern
//   (?<![\d.])(\d+(?:\.\d+)?)[\s-]+(\d+)/(\d+)(?!\d)      a mixed fraction
//   |(?<![\d.])(\d+)/(\d+)(?![\d/])                       a fraction
//   |(\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+(?:[.,]\d+)?)         a decimal
// finds them: scanned by hand, each alternative deterministic, so a long text of
// numbers costs no match objects.
struct Found {
  qsizetype start, end;
  qsizetype wholeEnd = -1;  // a mixed fraction: where its whole part ends
};

qsizetype digitsFrom(const QString& t, qsizetype i) {
  while (i < t.size() && digit(t[i])) ++i;
  return i;
}

std::optional<Found> numberAt(const QString& t, qsizetype i) {
  const qsizetype n = t.size();
  const bool free = i == 0 || !(digit(t[i - 1]) || t[i - 1] == u'.');
  const qsizetype d1 = digitsFrom(t, i);
  if (free) {
    // A mixed fraction.
    qsizetype w = d1;
    if (w + 1 < n && t[w] == u'.' && digit(t[w + 1])) w = digitsFrom(t, w + 1);
    qsizetype j = w;
    while (j < n && blankOrHyphen(t[j])) ++j;
    if (j > w && j < n && digit(t[j])) {
      const qsizetype num = digitsFrom(t, j);
      if (num < n && t[num] == u'/' && num + 1 < n && digit(t[num + 1])) return Found{i, digitsFrom(t, num + 1), w};
    }
    // A fraction.
    if (d1 < n && t[d1] == u'/' && d1 + 1 < n && digit(t[d1 + 1])) {
      const qsizetype e = digitsFrom(t, d1 + 1);
      if (!(e < n && t[e] == u'/')) return Found{i, e};
    }
  }
  // Thousands-grouped.
  if (d1 - i <= 3) {
    qsizetype j = d1;
    while (j + 3 < n && t[j] == u',' && digit(t[j + 1]) && digit(t[j + 2]) && digit(t[j + 3])) j += 4;
    if (j > d1) {
      if (j + 1 < n && t[j] == u'.' && digit(t[j + 1])) j = digitsFrom(t, j + 1);
      return Found{i, j};
    }
  }
  // A plain decimal, with a point or a comma.
  if (d1 + 1 < n && (t[d1] == u'.' || t[d1] == u',') && digit(t[d1 + 1])) return Found{i, digitsFrom(t, d1 + 1)};
  return Found{i, d1};
}

}  // namespace

QList<WrittenNumber> ValueSources::numbersIn(const QString& text) {
  QList<WrittenNumber> out;
  for (qsizetype i = 0; i < text.size();) {
    if (!digit(text[i])) {
      ++i;
      continue;
    }
    const Found f = *numberAt(text, i);
    auto read = [&](qsizetype end) {
      const QStringView written = QStringView(text).mid(f.start, end - f.start);
      if (const auto plain = plainDecimal(written)) return plain;
      if (const auto grouped = groupedDecimal(written)) return grouped;
      return readWritten(written.toString());
    };
    if (const auto n = read(f.end)) out << *n;
    if (f.wholeEnd >= 0)
      if (const auto whole = read(f.wholeEnd)) out << *whole;
    i = f.end;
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

namespace {

// Whether a line holds a character that can start a unit of the figure pattern (as it
// matches without regard to case, the Kelvin sign and the long s included). A line of
// numbers alone ("1 1 1 …") then costs no try of the pattern at every digit.
bool mayHoldUnit(const QString& line) {
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    switch (u | (u < 0x80 ? 0x20 : 0)) {  // ASCII letters lower-cased
      case u'p':
      case u'f':
      case u'm':
      case u'i':
      case u'b':
      case u's':
      case u'g':
      case u'l':
      case u'k':
      case u'j':
      case u'"':
      case 0x00B0:
      case 0x212A:
      case 0x017F: return true;
      default: break;
    }
  }
  return false;
}

}  // namespace

QStringList ValueSources::unsourcedFigures(const QString& text) const {
  static const QRegularExpression marker(QStringLiteral(R"(^(\d+[.)]|[-*•])\s+)"));
  QStringList out;
  const QStringList lines = westernDigits(text).split(u'\n');
  for (const QString& raw : lines) {
    QString line = raw.trimmed();
    if (line.startsWith(u'|') || line.contains(QLatin1String("<next>"), Qt::CaseInsensitive)) continue;
    if (!mayHoldUnit(line)) continue;
    line.remove(marker);
    auto it = figurePattern().globalMatch(line);
    while (it.hasNext()) {
      const auto m = it.next();
      const QStringView figure = m.capturedView(1).trimmed();
      std::optional<WrittenNumber> n = plainDecimal(figure);
      if (!n) n = groupedDecimal(figure);
      if (!n) n = readWritten(figure.toString());
      if (!n) continue;
      if (std::find(std::begin(kConstants), std::end(kConstants), n->value) != std::end(kConstants)) continue;
      if (parentOf(*n)) continue;
      out << m.captured(0).trimmed();
    }
  }
  return out;
}
