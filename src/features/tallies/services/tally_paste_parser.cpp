#include "features/tallies/services/tally_paste_parser.h"

#include "core/utils/number_parser.h"

#include <QStringView>
#include <cmath>

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isDigitOf(QChar c) {
  const ushort u = c.unicode();
  return isAsciiDigit(c) || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}
bool isSeparator(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x066B); }

bool allDigits(QStringView f) {
  if (f.isEmpty()) return false;
  for (QChar c : f)
    if (!isDigitOf(c)) return false;
  return true;
}

// Digits, one decimal separator, digits.
bool decimalShape(QStringView f) {
  int sep = -1;
  for (int i = 0; i < f.size(); ++i) {
    if (isDigitOf(f[i])) continue;
    if (!isSeparator(f[i]) || sep >= 0) return false;
    sep = i;
  }
  return sep > 0 && sep < f.size() - 1;
}

void addField(QList<QStringView>& out, QStringView f) {
  f = f.trimmed();
  if (!f.isEmpty()) out.append(f);
}

QList<QStringView> fieldsOf(QStringView line) {
  QList<QStringView> out;
  if (line.contains(QLatin1Char('\t'))) {
    for (QStringView f : line.split(QLatin1Char('\t'))) addField(out, f);
    return out;
  }
  bool wide = false;
  for (int i = 0; i < line.size() && !wide; ++i) {
    const QChar c = line[i];
    wide =
        c == QLatin1Char(';') || c == QLatin1Char('|') || (c.isSpace() && i + 1 < line.size() && line[i + 1].isSpace());
  }
  int start = 0;
  for (int i = 0; i < line.size();) {
    const QChar c = line[i];
    if (wide && (c == QLatin1Char(';') || c == QLatin1Char('|'))) {
      addField(out, line.mid(start, i - start));
      start = ++i;
      continue;
    }
    if (c.isSpace()) {
      int j = i;
      while (j < line.size() && line[j].isSpace()) ++j;
      if (!wide || j - i >= 2) {
        addField(out, line.mid(start, i - start));
        start = j;
      }
      i = j;
      continue;
    }
    ++i;
  }
  addField(out, line.mid(start));
  return out;
}

}  // namespace

QList<PastedRow> TallyPasteParser::parse(const QString& text) const {
  QList<PastedRow> rows;
  // The shown length unit, asked once for the whole paste.
  const double factor = format_.parseLength(QStringLiteral("1")).value_or(1.0);
  auto lengthOf = [&](QStringView f) -> std::optional<double> {
    const auto v = NumberParser::parse(f.toString(), compact_);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    const double ft = *v * factor;
    if (!std::isfinite(ft)) return std::nullopt;
    return ft;
  };
  auto isLength = [&](QStringView f) {
    if (compact_ && (f.size() == 3 || f.size() == 4) && allDigits(f)) return true;
    return decimalShape(f) && lengthOf(f).has_value();
  };

  const QStringView all(text);
  int start = 0;
  const int n = all.size();
  while (start <= n) {
    int end = start;
    while (end < n && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r')) ++end;
    const QStringView line = all.mid(start, end - start).trimmed();
    if (end < n && all[end] == QLatin1Char('\r') && end + 1 < n && all[end + 1] == QLatin1Char('\n')) ++end;
    start = end + 1;
    if (line.isEmpty()) continue;

    QList<QStringView> fields = fieldsOf(line);
    if (fields.isEmpty()) continue;
    if (fields.size() >= 2) {
      bool every = true;
      for (QStringView f : fields)
        if (!isLength(f)) {
          every = false;
          break;
        }
      if (every) {
        for (QStringView f : fields)
          if (auto len = lengthOf(f); len && *len > 0) rows.append(PastedRow{*len, {}, {}});
        continue;
      }
      if (fields[0].size() <= 4 && allDigits(fields[0]) && isLength(fields[1])) fields.removeFirst();
    }
    const auto len = lengthOf(fields[0]);
    if (!len || !(*len > 0)) continue;
    PastedRow r{*len, {}, {}};
    if (fields.size() >= 2) r.serial = fields[1].toString();
    if (fields.size() >= 3) {
      QStringList rest;
      for (int k = 2; k < fields.size(); ++k) rest << fields[k].toString();
      r.remarks = rest.join(QLatin1Char(' '));
    }
    rows.append(r);
  }
  return rows;
}
