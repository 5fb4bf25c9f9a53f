/*
 * Finds the table cells that a textual reference points at and puts them into a tool input in
 * place of the reference. Each reference goes through parse, which reads the tables from the
 * store, picks one by id and turns the row range into bounds; table and column then take the
 * cells. resolve works on a copy of the input, first its operations and then its sections, and
 * gathers notes and the places filled from pages. A reference that cannot be followed leaves as a
 * ReadingError, so no half-resolved input is returned.
 */
#include "agent/files/readings.h"

#include "core/utils/json.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Readings {

// The special members are defined here because the header only forward declares Json, while
// unique_ptr needs the complete type to delete it. A fresh Resolved owns a null Json; one that was
// moved from has no input at all.
Resolved::Resolved() : input(std::make_unique<Json>()) {}
Resolved::~Resolved() = default;
Resolved::Resolved(Resolved&&) noexcept = default;
Resolved& Resolved::operator=(Resolved&&) noexcept = default;

int columnCount(const ReadingTable& table) {
  qsizetype n = table.headers.size();
  for (const auto& r : table.rows) n = std::max(n, r.size());
  return static_cast<int>(n);
}

QString summary(const ReadingTable& table) {
  QStringList columns;
  const int n = columnCount(table);
  for (int i = 0; i < n; ++i) {
    // Rows may be wider than the header, so the index is checked first. The number shown for a
    // blank or absent heading counts from 1 and is accepted by columnIndex as a column name.
    const QString h = i < table.headers.size() ? table.headers[i].trimmed() : QString();
    columns << (h.isEmpty() ? QString::number(i + 1) : h);
  }
  return table.id + QStringLiteral(": ") + QString::number(table.rows.size()) + QStringLiteral(" rows; columns: ") +
         columns.join(QStringLiteral(", "));
}

QList<ReadingTable> all(const WorkFileStore& store) {
  QList<ReadingTable> out;
  for (const WorkFile& f : store.files())
    if (const auto note = store.noteOf(f.fileName)) out += tablesOf(f.fileName, *note);
  return out;
}

namespace {

[[noreturn]] void fail(const QString& message) { throw ReadingError(message.toStdString()); }

QString quoted(const QString& s) { return u'"' + s + u'"'; }

// A run of digits as a number, saturating instead of overflowing.
qint64 digitsValue(const QString& digits) {
  qint64 v = 0;
  for (const QChar c : digits) {
    // Tested before the multiplication: below this bound v * 10 + 9 still fits in a qint64.
    if (v > (LLONG_MAX - 9) / 10) return LLONG_MAX;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

// A reference taken apart: the whole table, the column text if one was given, and the rows as a
// zero-based range with to excluded. parse ensures 0 <= from <= to <= row count, so callers can
// index without checking again.
struct Parsed {
  ReadingTable table;
  std::optional<QString> column;
  qsizetype from = 0, to = 0;
};

Parsed parse(const QString& reference, const WorkFileStore& store) {
  // Captures the id, the column and the two row numbers. For "p1.jpg#t1:2[3-10]" these are
  // "p1.jpg#t1", "2", "3" and "10". The first group is greedy, so a file name that itself contains
  // "#t1" still works, as in "a#t1.jpg#t2". The column cannot contain square brackets, and a range
  // may follow the id directly.
  static const QRegularExpression grammar(
      QStringLiteral("^(.+#t\\d+)(?::([^\\[\\]]+?))?\\s*(?:\\[(\\d+)\\s*-\\s*(\\d+)\\])?$"),
      QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption);
  const QString ref = reference.trimmed();
  const auto m = grammar.match(ref);
  if (!m.hasMatch())
    fail(quoted(ref) + QStringLiteral(" is not a reading id; use ") + quoted(QStringLiteral("<file>#t<N>:<column>")));
  const QString id = m.captured(1);
  const QList<ReadingTable> tables = all(store);
  // Ids are compared without regard to case; if two match, the first in store order is taken.
  const auto it = std::find_if(tables.begin(), tables.end(),
                               [&](const ReadingTable& t) { return t.id.compare(id, Qt::CaseInsensitive) == 0; });
  if (it == tables.end()) {
    // The error lists the ids that do exist, so the caller can correct the reference from the
    // message alone.
    QStringList ids;
    for (const auto& t : tables) ids << t.id;
    fail(QStringLiteral("no reading ") + quoted(id) + QStringLiteral("; readings: ") +
         (ids.isEmpty() ? QStringLiteral("none yet (read the photo with extract_document_data first)")
                        : ids.join(QStringLiteral(", "))));
  }
  Parsed p;
  p.table = *it;
  if (m.capturedLength(2) > 0) p.column = m.captured(2).trimmed();
  const qsizetype count = p.table.rows.size();
  p.to = count;
  if (m.capturedLength(3) > 0) {
    // Held within the table before anything is computed: [1-99999999999999999999] is
    // "to the end", not an overflow.
    const qint64 a = digitsValue(m.captured(3)), b = digitsValue(m.captured(4));
    // Written rows count from 1 and include the last one. With 24 rows, [3-10] gives from 2 and to
    // 10, which is eight rows; [30-40] gives 24 and 24, an empty range and not an error. Using
    // from as the lower bound for to makes a reversed range such as [5-2] empty too.
    p.from = static_cast<qsizetype>(std::clamp<qint64>(a - 1, 0, count));
    p.to = static_cast<qsizetype>(std::clamp<qint64>(b, p.from, count));
  }
  return p;
}

// Tries a column number, then a whole heading, then a part of one. The result can lie beyond the
// headers when only the rows are that wide, so callers must check it against both the headers and
// each row.
int columnIndex(const ReadingTable& table, const QString& column) {
  static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
  if (number.match(column).hasMatch()) {
    const qint64 n = digitsValue(column);
    // A number outside the table falls through to the headings, so a column headed "2024" can
    // still be found by that name.
    if (n >= 1 && n <= columnCount(table)) return static_cast<int>(n - 1);
  }
  const QString wanted = column.toLower();
  for (qsizetype i = 0; i < table.headers.size(); ++i)
    if (table.headers[i].trimmed().toLower() == wanted) return static_cast<int>(i);
  // Runs only after the search for whole headings has failed. Otherwise "No" would pick a column
  // "Note" standing before the real "No".
  for (qsizetype i = 0; i < table.headers.size(); ++i)
    if (table.headers[i].toLower().contains(wanted)) return static_cast<int>(i);
  fail(QStringLiteral("no column ") + quoted(column) + QStringLiteral(" in ") + summary(table));
}

// Strings come back without JSON quotes; other values use their JSON text, so the number 5 becomes
// "5".
QString textForm(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return json::dump(v);
}

}  // namespace

Range table(const QString& reference, const WorkFileStore& store) {
  const Parsed p = parse(reference, store);
  Range out;
  const QList<QStringList> rows = p.table.rows.mid(p.from, p.to - p.from);
  if (!p.column) return {p.table.headers, rows};
  const int c = columnIndex(p.table, *p.column);
  // A column beyond the headings leaves the header empty.
  if (c < p.table.headers.size()) out.header = QStringList{p.table.headers[c]};
  // A row too short for the column gives an empty cell instead of being dropped, so the number of
  // rows stays that of the range.
  for (const auto& r : rows) out.rows.append(QStringList{c < r.size() ? r[c] : QString()});
  return out;
}

QStringList column(const QString& reference, const WorkFileStore& store) {
  const Parsed p = parse(reference, store);
  if (!p.column)
    fail(quoted(reference.trimmed()) + QStringLiteral(" needs a column after ") + quoted(QStringLiteral(":")) +
         QStringLiteral(" (a header or a number); ") + summary(p.table));
  const int c = columnIndex(p.table, *p.column);
  QStringList out;
  // One value per row, empty where the row is too short, so columns taken over the same range stay
  // aligned.
  for (qsizetype i = p.from; i < p.to; ++i) {
    const QStringList& r = p.table.rows[i];
    out.append(c < r.size() ? r[c] : QString());
  }
  return out;
}

QString withDecimals(const QString& value, int decimals) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  const QString v = value.trimmed();
  // Hands back the value untrimmed. A text with a sign, a decimal point or letters is therefore
  // never altered, and a count of 0 means no change.
  if (decimals < 1 || decimals > 6 || !digits.match(v).hasMatch()) return value;
  // Pads to one digit more than the decimals, so that something remains before the point: "5" with
  // 2 becomes "005", then "0" and "05".
  const QString padded = v.size() < decimals + 1 ? QString(decimals + 1 - v.size(), u'0') + v : v;
  QString whole = padded.left(padded.size() - decimals);
  // Counts the leading zeros to drop but spares the last digit: "03126" with 2 gives "31.26", and
  // "0005" with 2 gives "0.05".
  qsizetype zeros = 0;
  while (zeros + 1 < whole.size() && whole[zeros] == u'0') ++zeros;
  whole.remove(0, zeros);
  return whole + u'.' + padded.right(decimals);
}

namespace {

// The values of one reference list, each through the implied decimals; adds its note line.
Json valuesOf(const Json& refs, int decimals, const WorkFileStore& store, QStringList& notes) {
  // A single reference is treated as a list of one. The values of several references are joined in
  // the order given.
  const Json list = refs.is_array() ? refs : Json::array({refs});
  Json values = Json::array();
  QStringList used;
  for (const Json& r : list) {
    // Null and blank entries are passed over and do not appear in the note.
    if (r.is_null()) continue;
    const QString ref = textForm(r);
    if (ref.trimmed().isEmpty()) continue;
    used << ref;
    for (const QString& v : column(ref, store)) values.push_back(withDecimals(v, decimals).toStdString());
  }
  notes << used.join(QStringLiteral(" + ")) + QStringLiteral(" → ") + QString::number(values.size()) +
               QStringLiteral(" values");
  return values;
}

std::optional<int> impliedDecimals(const Json* v) {
  if (!v) return std::nullopt;
  // Unsigned integers are left to the next branch, since a very large one would wrap when read as
  // long long.
  if (v->is_number_integer() && !v->is_number_unsigned())
    return static_cast<int>(std::clamp<long long>(v->get<long long>(), INT_MIN, INT_MAX));
  // Fractions are cut towards zero, so 2.9 counts as 2. Clamping before the cast keeps the value
  // within int.
  if (v->is_number()) return static_cast<int>(std::clamp(std::trunc(v->get<double>()), -2147483648.0, 2147483647.0));
  // Nine digits at most, so toInt cannot overflow. Any other text gives no value, which callers
  // treat as 0 decimals.
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,9}$"));
  const QString t = textForm(*v).trimmed();
  if (whole.match(t).hasMatch()) return t.toInt();
  return std::nullopt;
}

// A non-empty list, or a text that is not blank.
bool usableRefs(const Json* v) {
  if (!v) return false;
  if (v->is_array()) return !v->empty();
  return v->is_string() && !QString::fromStdString(v->get<std::string>()).trimmed().isEmpty();
}

// Takes its own copy of the operation, removes the three reference keys and adds the values they
// stand for. The keys go even when their content is unusable. The decimals are read first because
// they apply to both values_from and columns_from.
Json operationStep(Json op, int index, const WorkFileStore& store, Resolved& out) {
  std::optional<int> decimals;
  if (const auto it = op.find("implied_decimals"); it != op.end()) {
    decimals = impliedDecimals(&*it);
    op.erase(it);
  }
  Json valuesFrom, columnsFrom;
  bool hasValues = false, hasColumns = false;
  if (const auto it = op.find("values_from"); it != op.end()) {
    // Copied before the erase, which destroys the element the iterator points at.
    valuesFrom = *it;
    hasValues = true;
    op.erase(it);
  }
  if (const auto it = op.find("columns_from"); it != op.end()) {
    columnsFrom = *it;
    hasColumns = true;
    op.erase(it);
  }
  if (hasValues && usableRefs(&valuesFrom)) {
    // Replaces any "values" the operation already had.
    op["values"] = valuesOf(valuesFrom, decimals.value_or(0), store, out.notes);
    op["check"] = true;
    out.putIn.append({index, std::nullopt});
  }
  if (hasColumns && columnsFrom.is_object() && !columnsFrom.empty()) {
    Json columns = Json::object();
    // Starts from the operation's own columns: those with other keys stay, and one with the same
    // key is overwritten by the values read.
    if (const auto it = op.find("columns"); it != op.end() && it->is_object()) columns = *it;
    for (const auto& [key, refs] : columnsFrom.items()) {
      columns[key] = valuesOf(refs, decimals.value_or(0), store, out.notes);
      out.putIn.append({index, QString::fromStdString(key)});
    }
    op["columns"] = columns;
    op["check"] = true;
  }
  return op;
}

// Puts the referenced rows into the section's table. Without a usable text in table_from the
// section is returned as it came.
Json sectionStep(const Json& section, const WorkFileStore& store, QStringList& notes) {
  const auto from = section.find("table_from");
  if (from == section.end() || !from->is_string()) return section;
  const QString ref = QString::fromStdString(from->get<std::string>());
  if (ref.trimmed().isEmpty()) return section;
  const Range reading = table(ref, store);
  notes << ref + QStringLiteral(" → ") + QString::number(reading.rows.size()) + QStringLiteral(" rows");
  const Json* own = json::object(section, "table");
  Json headers = Json::array();
  // The section's own headers take precedence over those of the reading, while its own rows are
  // kept and the read rows are added after them.
  if (const Json* h = own ? json::list(*own, "headers") : nullptr) {
    headers = *h;
  } else {
    for (const auto& h : reading.header) headers.push_back(h.toStdString());
  }
  Json rows = Json::array();
  if (const Json* r = own ? json::list(*own, "rows") : nullptr) rows = *r;
  for (const auto& r : reading.rows) {
    Json cells = Json::array();
    for (const auto& c : r) cells.push_back(c.toStdString());
    rows.push_back(cells);
  }
  Json out = Json::object();
  bool placed = false;
  // Builds the section anew without table_from, exchanging an existing "table" when the loop
  // reaches it; placed tells whether one still has to be added afterwards.
  for (const auto& [key, value] : section.items()) {
    if (key == "table_from") continue;
    if (key == "table") {
      out["table"] = Json{{"headers", headers}, {"rows", rows}};
      placed = true;
    } else {
      out[key] = value;
    }
  }
  if (!placed) out["table"] = Json{{"headers", headers}, {"rows", rows}};
  return out;
}

}  // namespace

Resolved resolve(const Json& input, const WorkFileStore& store) {
  Resolved out;
  *out.input = input;
  Json& in = *out.input;
  if (!in.is_object()) return out;
  if (const auto ops = in.find("operations"); ops != in.end() && ops->is_array()) {
    Json list = Json::array();
    // Counts entries that are not objects too, so the index stored in putIn matches the place in
    // the final list.
    int index = 0;
    for (const Json& op : *ops) {
      list.push_back(op.is_object() ? operationStep(op, index, store, out) : op);
      ++index;
    }
    *ops = std::move(list);
  }
  // Sections come after operations, so their notes follow those of the operations.
  if (const auto sections = in.find("sections"); sections != in.end() && sections->is_array()) {
    Json list = Json::array();
    for (const Json& s : *sections) list.push_back(s.is_object() ? sectionStep(s, store, out.notes) : s);
    *sections = std::move(list);
  }
  return out;
}

}  // namespace Readings
