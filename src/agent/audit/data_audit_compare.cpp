// Comparison of files that describe the same things, the findings a reply dropped, and the
// check of rows handed over by the model.

#include "agent/audit/data_audit.h"
#include "agent/audit/data_audit_detail.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

using Found = DataAudit::Found;
using namespace audit_detail;

namespace {

// The roles compared between files, in the order their differences are reported. A new one also
// needs a word in wordOf, which calls an unknown key "length".
const char* const kKeys[] = {"length", "od", "id"};
QString wordOf(const char* key) {
  if (QLatin1String(key) == QLatin1String("od")) return QStringLiteral("O.D.");
  if (QLatin1String(key) == QLatin1String("id")) return QStringLiteral("I.D.");
  return QStringLiteral("length");
}

using Measures = QHash<QString, double>;

// One table reduced to the measures of its rows, found by row number and by tool name; a row can
// stand in both maps.
struct FactTable {
  QString name;
  QString numberLabel;
  std::map<qint64, Measures> byNumber;
  std::map<QString, Measures> byTool;
  // From the last row that has both a readable total and a measure.
  std::optional<double> total;
};

// What one file states. The serials are pooled over its tables, and identityOrder keeps the order
// of first sight, which the hash does not.
struct Facts {
  QStringList identityOrder;
  QHash<QString, std::pair<QString, QString>> identity;
  std::map<QString, Measures> serials;
  QList<FactTable> tables;
};

// Matches exact values. Such a measure counts as absent, so -999 against 31.2 is not reported as a
// difference.
bool isPlaceholder(double v) {
  static const QList<double> p = {-999, -999.25, -9999, -99999, 9999, 99999, 999999};
  return p.contains(v);
}

Facts factsOf(const QList<DataAudit::NamedTable>& tables) {
  static const QRegularExpression identityLabel(
      QStringLiteral("^(well( name| no\\.?)?|rig( name| no\\.?)?|field|البئر|الحفار|الحقل)$"));
  Facts facts;
  for (const auto& [name, rows] : tables) {
    const QList<int> heads = DataAudit::headers(rows);
    // Identity lines are read above the first header, or in the first 30 rows at most when no
    // header is found.
    const int identityEnd = heads.isEmpty() ? std::min<int>(30, rows.size()) : heads.first();
    for (int r = 0; r < identityEnd; ++r) {
      const AuditRow& row = rows[r];
      for (int c = 0; c < row.size(); ++c) {
        if (!isTextCell(row[c])) continue;
        const QString t = std::get<QString>(row[c]);
        const qsizetype colon = t.indexOf(u':');
        if (colon < 0) continue;
        const QString label = t.left(colon).trimmed();
        const QString key = label.toLower();
        // The whole text before the first colon must be a known label: "Well: A-12" gives key
        // "well" and value "A-12", while "Well depth: 900" is passed over.
        if (!identityLabel.match(key).hasMatch()) continue;
        QString value = t.mid(colon + 1).trimmed();
        // With nothing after the colon, the value is the first non-empty one of the next three
        // cells.
        for (int k = c + 1; value.isEmpty() && k <= c + 3; ++k) value = DataAudit::cellText(at(row, k));
        if (value.isEmpty() || facts.identity.contains(key)) continue;
        facts.identity.insert(key, {label, value});
        facts.identityOrder.append(key);
      }
    }
    for (const auto& [h, data] : DataAudit::tables(rows, heads)) {
      // Tables side by side under one header row become separate fact tables that share the same
      // name.
      for (const auto& block : DataAudit::blocks(rows[h])) {
        QHash<QString, int> col;
        QHash<int, QString> header;
        for (const auto& [c, text] : block) {
          header.insert(c, text);
          // The first column with a role keeps it; a second O.D. column in the block is not
          // compared.
          if (const auto r = DataAudit::role(text); r && !col.contains(*r)) col.insert(*r, c);
        }
        auto colOf = [&](const char* r) { return col.value(QLatin1String(r), -1); };
        FactTable table;
        table.name = name;
        table.numberLabel = colOf("number") >= 0 ? header.value(colOf("number")) : QString();
        QSet<QString> removedTools;
        for (const auto& [n, cells] : data) {
          Measures m;
          for (const char* key : kKeys) {
            const int c = colOf(key);
            if (c < 0) continue;
            if (const auto v = DataAudit::number(at(cells, c)); v && !isPlaceholder(*v))
              m.insert(QLatin1String(key), *v);
          }
          // Overwritten row by row, so the last total stays. Asking for a measure leaves out a
          // foot row that holds just a total.
          if (colOf("total") >= 0)
            if (const auto t = DataAudit::number(at(cells, colOf("total"))); t && !m.isEmpty()) table.total = t;
          if (m.isEmpty()) continue;
          if (colOf("serial") >= 0) {
            const QString s = DataAudit::cellText(at(cells, colOf("serial")));
            // A text without a digit, such as "none", is no serial; rows sharing it would
            // otherwise be compared as one item. The first row of a serial stands.
            if (std::any_of(s.begin(), s.end(), [](QChar ch) { return ch.isDigit(); }) && !facts.serials.count(s))
              facts.serials[s] = m;
          }
          if (colOf("number") >= 0)
            if (const auto v = DataAudit::number(at(cells, colOf("number"))))
              if (const auto w = wholeOf(*v); w && !table.byNumber.count(*w)) table.byNumber[*w] = m;
          if (colOf("tool") >= 0) {
            const QString tool = DataAudit::cellText(at(cells, colOf("tool"))).toLower();
            if (!tool.isEmpty() && !removedTools.contains(tool)) {
              // A name met twice does not tell which row is meant, so its entry is taken out, and
              // removedTools stops a third row from putting it back.
              if (table.byTool.count(tool)) {
                table.byTool.erase(tool);
                removedTools.insert(tool);
              } else {
                table.byTool[tool] = m;
              }
            }
          }
        }
        // Without either index there is nothing to match rows by. Serials from such a table are
        // already in facts and still count.
        if (!table.byNumber.empty() || !table.byTool.empty()) facts.tables.append(table);
      }
    }
  }
  return facts;
}

QStringList differs(const Measures& a, const Measures& b) {
  QStringList out;
  for (const char* key : kKeys) {
    const QString k = QLatin1String(key);
    // A measure missing on one side is no difference, and neither is a gap of up to 0.01: 31.20
    // against 31.25 differs, 9.500 against 9.505 does not.
    if (a.contains(k) && b.contains(k) && std::fabs(a[k] - b[k]) > 0.01) out.append(k);
  }
  return out;
}

// Decides whether two tables describe the same things: enough shared keys, and at least 70 percent
// of them without a difference. With 10 shared rows, 8 agreeing pass and the other 2 are worth
// reporting; 6 agreeing mean different tables, whose rows are not compared.
template <class Key>
bool sameTable(const std::map<Key, Measures>& a, const std::map<Key, Measures>& b, int least) {
  int common = 0, agree = 0;
  for (const auto& [k, m] : a) {
    const auto it = b.find(k);
    if (it == b.end()) continue;
    ++common;
    if (differs(m, it->second).isEmpty()) ++agree;
  }
  return common >= least && agree >= 0.7 * common;
}

// Gathers differences in a fixed order: identity lines, serials, then matched tables. That order
// decides what survives the cap at the end.
QList<Found> comparePair(const QString& nameA, const Facts& a, const QString& nameB, const Facts& b) {
  QList<Found> out;
  // Two like-named tables in both files make four pairs, so one row can be compared more than
  // once; this set keeps a sentence from being repeated.
  QSet<QString> said;
  auto measures = [&](const QString& label, const Measures& ma, const Measures& mb) {
    for (const QString& k : differs(ma, mb)) {
      const QString text = label + QStringLiteral(": ") + wordOf(k.toLatin1().constData()) + u' ' +
                           DataAudit::g(ma[k]) + QStringLiteral(" in ") + nameA + QStringLiteral(" but ") +
                           DataAudit::g(mb[k]) + QStringLiteral(" in ") + nameB + u'.';
      if (said.contains(text)) continue;
      said.insert(text);
      out.append({1, text});
    }
  };
  for (const QString& key : a.identityOrder) {
    if (!b.identity.contains(key)) continue;
    const auto& [label, va] = a.identity[key];
    const QString vb = b.identity[key].second;
    if (va.compare(vb, Qt::CaseInsensitive) == 0) continue;
    out.append({1, label + QStringLiteral(" is \"") + DataAudit::clip(va) + QStringLiteral("\" in ") + nameA +
                       QStringLiteral(" but \"") + DataAudit::clip(vb) + QStringLiteral("\" in ") + nameB + u'.'});
  }
  // A serial identifies an item by itself, so it is compared without asking whether the tables
  // around it match.
  for (const auto& [serial, m] : a.serials) {
    const auto it = b.serials.find(serial);
    if (it != b.serials.end()) measures(QStringLiteral("Serial ") + serial.trimmed(), m, it->second);
  }
  // Tables pair up by equal, non-empty names. The pointers refer into a and b, whose lists must
  // stay unchanged while the pairs are in use.
  QList<std::pair<const FactTable*, const FactTable*>> pairs;
  for (const auto& ta : a.tables)
    for (const auto& tb : b.tables)
      if (!ta.name.isEmpty() && ta.name == tb.name) pairs.append(std::pair{&ta, &tb});
  // When no names match but both files hold a single table, those two are paired whatever they are
  // called.
  if (pairs.isEmpty() && a.tables.size() == 1 && b.tables.size() == 1)
    pairs.append(std::pair{&a.tables[0], &b.tables[0]});
  for (const auto& [ta, tb] : pairs) {
    const QString prefix = !ta->name.isEmpty() && a.tables.size() > 1 ? ta->name + QStringLiteral(": ") : QString();
    if (sameTable(ta->byNumber, tb->byNumber, 5)) {
      const QString label = ta->numberLabel.isEmpty() ? QStringLiteral("No.") : ta->numberLabel;
      for (const auto& [n, m] : ta->byNumber) {
        const auto it = tb->byNumber.find(n);
        if (it != tb->byNumber.end()) measures(prefix + label + u' ' + QString::number(n), m, it->second);
      }
      // Rows found in one file alone are not listed one by one; this count is what reports them.
      if (ta->byNumber.size() != tb->byNumber.size())
        out.append({2, prefix + nameA + QStringLiteral(" has ") + QString::number(ta->byNumber.size()) +
                           QStringLiteral(" numbered rows, ") + nameB + QStringLiteral(" has ") +
                           QString::number(tb->byNumber.size()) + u'.'});
      // Compared only for tables already matched by number, with a wider tolerance than the 0.01
      // of a single measure.
      if (ta->total && tb->total && std::fabs(*ta->total - *tb->total) > 0.05)
        out.append({1, prefix + QStringLiteral("The running total ends at ") + DataAudit::g(*ta->total) +
                           QStringLiteral(" in ") + nameA + QStringLiteral(" but ") + DataAudit::g(*tb->total) +
                           QStringLiteral(" in ") + nameB + u'.'});
    }
    // Matching by tool is independent of matching by number, so a pair can go through both.
    if (sameTable(ta->byTool, tb->byTool, 3)) {
      for (const auto& [tool, m] : ta->byTool) {
        const auto it = tb->byTool.find(tool);
        if (it != tb->byTool.end()) measures(prefix + tool, m, it->second);
      }
    }
  }
  if (out.size() > 6) {
    // Counted before the list is cut: 9 differences leave 6 and a line saying "and 3 more
    // differences".
    const qsizetype dropped = out.size() - 6;
    out = out.first(6);
    out.append({2, QStringLiteral("and ") + QString::number(dropped) + QStringLiteral(" more differences between ") +
                       nameA + QStringLiteral(" and ") + nameB + u'.'});
  }
  return out;
}

}  // namespace

// Reduces each file to its facts once, then compares pairs. An exception gives an empty list,
// dropping findings already made.
QStringList DataAudit::compareFiles(const QList<SourceFile>& filesIn, int primaryCount) {
  try {
    const QList<SourceFile> files = filesIn.first(std::min<qsizetype>(8, filesIn.size()));
    QList<Facts> facts;
    for (const auto& [name, tables] : files) facts.append(factsOf(tables));
    Findings all;
    for (int i = 0; i < files.size(); ++i)
      for (int j = i + 1; j < files.size(); ++j)
        if (i < primaryCount || j < primaryCount)
          all += comparePair(files[i].first, facts[i], files[j].first, facts[j]);
    QStringList out;
    for (const auto& f : worstFirst(all)) out.append(f.text);
    return out;
  } catch (...) {
    return {};
  }
}

// Returns the distinct findings that the reply does not seem to carry, judged by their numbers, or
// by their words when they have none.
QStringList DataAudit::missedFindings(const QString& replyIn, const QStringList& findings) {
  static const QRegularExpression anyNumber(QStringLiteral("\\d+(?:\\.\\d+)?"));
  static const QRegularExpression word(QStringLiteral("[^\\s,.:;\"()]{4,}"));
  const QString reply = replyIn.toLower();
  QSet<QString> replyNumbers;
  // Numbers are kept as text without their sign, so a match means the same digits as written:
  // "12.50" does not stand for "12.5".
  for (auto it = anyNumber.globalMatch(reply); it.hasNext();) replyNumbers.insert(it.next().captured());
  QStringList out;
  QSet<QString> seen;
  for (const QString& f : findings) {
    if (seen.contains(f)) continue;
    seen.insert(f);
    QStringList numbers;
    for (auto it = anyNumber.globalMatch(f); it.hasNext();) numbers.append(it.next().captured());
    bool carried = true;
    if (!numbers.isEmpty()) {
      int found = 0;
      for (const auto& n : numbers)
        if (replyNumbers.contains(n)) ++found;
      // Two thirds of the numbers must appear: 2 of 3 is enough (6 >= 6), 1 of 2 is not (3 < 4).
      carried = found * 3 >= numbers.size() * 2;
    } else {
      QStringList words;
      for (auto it = word.globalMatch(f); it.hasNext();) words.append(it.next().captured().toLower());
      if (!words.isEmpty()) {
        int found = 0;
        for (const auto& w : words)
          if (reply.contains(w)) ++found;
        // Half of the words of four or more characters is enough, and a word also counts inside a
        // longer one, as "length" in "lengths". A finding with neither numbers nor such words
        // counts as carried.
        carried = found * 2 >= words.size();
      }
    }
    if (!carried) out.append(f);
  }
  return out;
}
