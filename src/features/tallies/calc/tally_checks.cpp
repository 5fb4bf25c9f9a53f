#include "features/tallies/calc/tally_checks.h"

#include "features/tallies/calc/string_weights.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>

namespace {
const char* const kKinds[] = {"missingLength",      "lengthOutOfRange", "repeatedSerial", "idNotBelowOd",  "odOutlier",
                              "connectionMismatch", "sameEnds",         "pastTarget",     "shortOfTarget", "typedOver"};
}

QString nameOf(CheckKind k) { return QLatin1String(kKinds[static_cast<int>(k)]); }

QString TallyCheck::idIn(const QList<StringItem>& rows) const {
  auto keyOf = [&](const std::optional<int>& i) { return i && *i >= 0 && *i < rows.size() ? rows[*i].key : QString(); };
  return nameOf(kind) + QLatin1Char(':') + keyOf(row) + QLatin1Char(':') + keyOf(otherRow);
}

QString TallyChecks::threadKey(const QString& thread) {
  static const QRegularExpression unit(QStringLiteral("(\\d)\\s*(?:inches|inch|in)\\b"));
  QString t = thread.toLower();
  t.replace(unit, QStringLiteral("\\1"));
  QString out;
  out.reserve(t.size());
  for (QChar c : t) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QChar(0x201D) || c == QChar(0x2033) || c.isSpace() ||
        c == QLatin1Char('-') || c == QLatin1Char('_'))
      continue;
    out += c;
  }
  return out;
}

namespace {
// Serials are matched in lower case. Most are plain ASCII ("DP1042"): those are hashed and
// compared folded in place, so that a check over thousands of rows makes no lower-case copy
// of each. Any other serial is lowered as before, and goes with the ASCII ones when its
// lower case is ASCII.
bool isAscii(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
struct AsciiFoldHash {
  size_t operator()(const QString& s) const {
    size_t h = 1469598103934665603ull;
    for (QChar c : s) h = (h ^ asciiLower(c.unicode())) * 1099511628211ull;
    return h;
  }
};
struct AsciiFoldEqual {
  bool operator()(const QString& a, const QString& b) const {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
      if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode())) return false;
    return true;
  }
};
}  // namespace

QList<TallyCheck> TallyChecks::repeatedSerials(const QList<StringItem>& rows) {
  QList<TallyCheck> out;
  struct Seen {
    int first;
    bool reported;
  };
  std::unordered_map<QString, Seen, AsciiFoldHash, AsciiFoldEqual> ascii;
  QHash<QString, Seen> other;
  ascii.reserve(static_cast<size_t>(rows.size()));
  for (int i = 0; i < rows.size(); ++i) {
    if (rows[i].type == ItemType::free) continue;
    const QString serial = rows[i].serial.trimmed();
    if (!std::any_of(serial.begin(), serial.end(), [](QChar c) { return c.isDigit(); })) continue;
    Seen* seen = nullptr;
    if (isAscii(serial)) {
      seen = &ascii.try_emplace(serial, Seen{i, false}).first->second;
    } else {
      const QString key = serial.toLower();
      if (isAscii(key)) seen = &ascii.try_emplace(key, Seen{i, false}).first->second;
      else {
        auto it = other.find(key);
        if (it == other.end()) it = other.insert(key, Seen{i, false});
        seen = &it.value();
      }
    }
    if (seen->first == i || seen->reported) continue;
    seen->reported = true;
    TallyCheck c;
    c.kind = CheckKind::repeatedSerial;
    c.row = seen->first;
    c.otherRow = i;
    c.text = serial;
    out.append(c);
  }
  return out;
}

QList<TallyCheck> TallyChecks::odOutliers(const TallySheet& sheet) {
  struct Candidate {
    int row;
    double od;
  };
  std::vector<Candidate> list;
  for (int i = 0; i < sheet.items.size(); ++i) {
    if (!sheet.items[i].inString()) continue;
    if (auto od = StringWeights::odOf(sheet.items[i], sheet.spec)) list.push_back({i, *od});
  }
  QList<TallyCheck> out;
  for (size_t k = 1; k + 1 < list.size(); ++k) {
    if (hasGauge(sheet.items[list[k].row].type)) continue;
    const double m = std::max(list[k - 1].od, list[k + 1].od);
    if (list[k].od > 1.6 * m && list[k].od - m >= 1.5) {
      TallyCheck c;
      c.kind = CheckKind::odOutlier;
      c.row = list[k].row;
      c.number = list[k].od;
      out.append(c);
    }
  }
  return out;
}

QList<TallyCheck> TallyChecks::connections(const QList<StringItem>& rows) {
  QList<TallyCheck> out;
  int lower = -1;
  for (int i = 0; i < rows.size(); ++i) {
    if (!rows[i].inString()) continue;
    if (lower >= 0) {
      const auto& top = rows[lower].top;
      const auto& bottom = rows[i].bottom;
      if (top && bottom) {
        const QString a = threadKey(top->thread), b = threadKey(bottom->thread);
        if (!a.isEmpty() && !b.isEmpty() && a != b) {
          TallyCheck c;
          c.kind = CheckKind::connectionMismatch;
          c.row = lower;
          c.otherRow = i;
          c.text = top->thread;
          c.otherText = bottom->thread;
          out.append(c);
        } else if (top->end && top->end == bottom->end) {
          TallyCheck c;
          c.kind = CheckKind::sameEnds;
          c.row = lower;
          c.otherRow = i;
          c.text = nameOf(*top->end);
          out.append(c);
        }
      }
    }
    lower = i;
  }
  return out;
}

QList<TallyCheck> TallyChecks::of(const TallySheet& sheet, const TallyCalc& calc, const TallySettings& settings) {
  QList<TallyCheck> found;
  const auto range = settings.rangeFor(sheet.kind);
  for (int i = 0; i < sheet.items.size(); ++i) {
    const StringItem& r = sheet.items[i];
    if (r.inString() && !r.length) {
      TallyCheck c;
      c.kind = CheckKind::missingLength;
      c.row = i;
      found.append(c);
    }
    if (range && isJoint(r.type) && r.length && (*r.length < range->min || *r.length > range->max)) {
      TallyCheck c;
      c.kind = CheckKind::lengthOutOfRange;
      c.row = i;
      c.number = r.length;
      found.append(c);
    }
    const auto od = StringWeights::odOf(r, sheet.spec), id = StringWeights::idOf(r, sheet.spec);
    if (od && id && !(*od > *id)) {
      TallyCheck c;
      c.kind = CheckKind::idNotBelowOd;
      c.row = i;
      found.append(c);
    }
  }
  found += repeatedSerials(sheet.items);
  found += odOutliers(sheet);
  found += connections(sheet.items);

  // Rows by key, made only when a cell is typed over (most tallies have none).
  QHash<QString, int> rowOf;
  if (!calc.overridden.isEmpty()) {
    rowOf.reserve(sheet.items.size());
    for (int i = 0; i < sheet.items.size(); ++i) rowOf.insert(sheet.items[i].key, i);
  }
  for (const auto& [cellKey, number] : calc.overridden) {
    const int bar = cellKey.lastIndexOf(QLatin1Char('|'));
    const QString rowKey = bar < 0 ? cellKey : cellKey.left(bar);
    auto it = rowOf.constFind(rowKey);
    if (it == rowOf.constEnd()) continue;
    TallyCheck c;
    c.kind = CheckKind::typedOver;
    c.row = it.value();
    c.text = bar < 0 ? QString() : cellKey.mid(bar + 1);
    c.otherText = nameOf(sheet.kind);
    c.number = number;
    found.append(c);
  }

  QList<TallyCheck> out;
  for (const TallyCheck& c : found)
    if (!sheet.dismissed.contains(c.idIn(sheet.items))) out.append(c);

  if (const auto to = calc.toTarget(); to && !sheet.items.isEmpty()) {
    TallyCheck c;
    if (*to < -0.005) {
      c.kind = CheckKind::pastTarget;
      c.number = -*to;
      out.append(c);
    } else if (*to > 0.005) {
      c.kind = CheckKind::shortOfTarget;
      c.number = *to;
      out.append(c);
    }
  }
  return out;
}
