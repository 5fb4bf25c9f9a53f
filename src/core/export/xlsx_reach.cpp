#include "core/export/xlsx_reach.h"

#include <QHash>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/export/xlsx_patch_book.h"

using namespace xlsx;

// The parts of the reach, in a namespace of their own: the core's sources are compiled in
// batches, where file-local names of two files would meet.
namespace xlsxreach {

using Key = std::uint64_t;

// A cell of a sheet in one number, in the order a sheet's cells are stored: the sheet's
// index, the row (21 bits) and the column (15).
Key placeKey(int sheet, int col, int row) {
  return (static_cast<Key>(static_cast<std::uint32_t>(sheet)) << 36) |
         (static_cast<Key>(static_cast<std::uint32_t>(row)) << 15) | static_cast<std::uint32_t>(col);
}
Key cellKey(int col, int row) { return placeKey(0, col, row); }

QString sheetKey(const QString& name) { return name.trimmed().toLower(); }

bool isLetter(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }
bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }
bool nameStart(char16_t u) { return isLetter(u) || u == '_' || u == '\\' || u >= 0xA1; }
bool nameChar(char16_t u) { return nameStart(u) || isDigit(u) || u == '.'; }

// Each word of a formula that may be a defined name: outside texts, quoted sheet names and
// brackets, not a function's name (before "(") nor a sheet's (before "!"). `bracket` is told
// of a bracket outside texts: a table's columns, or another workbook.
template <class Word>
void eachWord(const QString& f, Word&& word, bool* bracket) {
  const qsizetype n = f.size();
  qsizetype i = 0;
  while (i < n) {
    const char16_t u = f[i].unicode();
    if (u == '"' || u == '\'') {
      qsizetype j = i + 1;
      while (j < n) {
        if (f[j].unicode() == u) {
          if (j + 1 < n && f[j + 1].unicode() == u) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      i = j + 1;
      continue;
    }
    if (u == '[') {
      *bracket = true;
      const qsizetype j = f.indexOf(QLatin1Char(']'), i + 1);
      i = j < 0 ? n : j + 1;
      continue;
    }
    if (nameStart(u) && (i == 0 || !(nameChar(f[i - 1].unicode()) || f[i - 1] == QLatin1Char('$')))) {
      qsizetype j = i + 1;
      while (j < n && nameChar(f[j].unicode())) ++j;
      qsizetype k = j;
      while (k < n && f[k] == QLatin1Char(' ')) ++k;
      if (!(k < n && f[k] == QLatin1Char('(')) && !(j < n && f[j] == QLatin1Char('!')))
        word(QStringView(f).mid(i, j - i));
      i = j;
      continue;
    }
    ++i;
  }
}

// Whether two texts are the same but for their runs of digits: a formula and one that may be
// its copy down a column.
bool sameButDigits(QStringView a, QStringView b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i].unicode()) && isDigit(b[j].unicode())) {
      while (i < a.size() && isDigit(a[i].unicode())) ++i;
      while (j < b.size() && isDigit(b[j].unicode())) ++j;
      continue;
    }
    if (a[i] != b[j]) return false;
    ++i, ++j;
  }
  return i == a.size() && j == b.size();
}

// What one formula reads, as its text tells it.
struct Reads {
  std::vector<XlsxRef> refs;   // its own references, which move with the formula when it is copied
  std::vector<XlsxRef> fixed;  // the references of the names it uses
  bool everything = false;
  bool placed = false;  // asks where it stands, or what the workbook's sheets are called
};

bool opaque(const QString& f) {
  static const QRegularExpression re(QStringLiteral("\\b(INDIRECT|OFFSET)\\s*\\("),
                                     QRegularExpression::CaseInsensitiveOption);
  return f.contains(QLatin1Char('(')) && re.match(f).hasMatch();
}

bool placedFormula(const QString& f) {
  static const QRegularExpression re(QStringLiteral("\\b(ROW|COLUMN|CELL|SHEETS?|INFO)\\s*\\("),
                                     QRegularExpression::CaseInsensitiveOption);
  return f.contains(QLatin1Char('(')) && re.match(f).hasMatch();
}

// A reference copied dr rows down and dc columns right; false when it would leave the sheet.
bool shifted(XlsxRef& ref, int dr, int dc) {
  if (ref.kind != XlsxRef::Columns) {
    if (!ref.ar1) ref.r1 += dr;
    if ((ref.kind == XlsxRef::Area || ref.kind == XlsxRef::Rows) && !ref.ar2) ref.r2 += dr;
  }
  if (ref.kind != XlsxRef::Rows) {
    if (!ref.ac1) ref.c1 += dc;
    if ((ref.kind == XlsxRef::Area || ref.kind == XlsxRef::Columns) && !ref.ac2) ref.c2 += dc;
  }
  return ref.valid();
}

bool wholeAbsolute(const XlsxRef& ref) {
  switch (ref.kind) {
    case XlsxRef::Cell: return ref.ac1 && ref.ar1;
    case XlsxRef::Area: return ref.ac1 && ref.ar1 && ref.ac2 && ref.ar2;
    case XlsxRef::Rows: return ref.ar1 && ref.ar2;
    case XlsxRef::Columns: return ref.ac1 && ref.ac2;
  }
  return false;
}

// The references of a formula's text; none (and `everything`) when the text cannot be read.
std::vector<XlsxRef> refsOf(const QString& f, bool* everything) {
  std::vector<XlsxRef> out;
  try {
    (void)xlsxMapRefs(f, [&](const XlsxRef& ref) -> std::optional<QString> {
      if (!ref.external) out.push_back(ref);
      return std::nullopt;
    });
  } catch (const XlsxRefused&) {
    *everything = true;
    out.clear();
  }
  return out;
}

// Rows of a sheet in intervals, each with its owner: finds, once each, the intervals that
// hold a row (a tree of the greatest last row over the intervals in order of their first).
class RowIntervals {
 public:
  void add(int first, int last, int owner) { items_.push_back({first, last, owner}); }
  void build() {
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
    size_ = 1;
    while (size_ < items_.size()) size_ <<= 1;
    tree_.assign(2 * size_, -1);
    for (size_t i = 0; i < items_.size(); ++i) tree_[size_ + i] = items_[i].last;
    for (size_t i = size_ - 1; i >= 1; --i) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
  }
  template <class Found>
  void take(int row, Found&& found) {
    const auto end =
        std::upper_bound(items_.begin(), items_.end(), row, [](int r, const Item& item) { return r < item.first; });
    const size_t count = static_cast<size_t>(end - items_.begin());
    if (count == 0 || tree_[1] < row) return;
    visit(1, 0, size_, count, row, found);
  }

 private:
  struct Item {
    int first, last, owner;
  };
  template <class Found>
  int visit(size_t node, size_t from, size_t to, size_t count, int row, Found& found) {
    if (from >= count || tree_[node] < row) return tree_[node];
    if (to - from == 1) {
      found(items_[from].owner);
      return tree_[node] = -1;
    }
    const size_t mid = (from + to) / 2;
    const int a = visit(2 * node, from, mid, count, row, found);
    const int b = visit(2 * node + 1, mid, to, count, row, found);
    return tree_[node] = std::max(a, b);
  }
  std::vector<Item> items_;
  std::vector<int> tree_;
  size_t size_ = 0;
};

constexpr int kColumnLevels = 15;  // 2^14 = 16,384 columns

struct Data {
  std::map<QString, int> indexOf;    // sheet key -> index, in the workbook's order
  std::map<QString, Reads> defined;  // defined name (lower case) -> what it reads
  std::vector<bool> nameLengths;     // the lengths of the defined names, for a quick look past most words

  struct Formula {
    int sheet, col, row;
    bool reached = false;
    bool constant = false;  // reads no cell, name or place: its text alone gives its result
  };
  std::vector<Formula> formulas;
  std::vector<std::pair<Key, int>> formulaAt;  // place -> formula, sorted
  std::vector<std::pair<Key, int>> points;     // place read -> reader, sorted
  // Ranges read, by a column's dyadic block: (sheet, level, block) -> rows -> reader.
  std::unordered_map<Key, RowIntervals> areas;
  std::vector<int> everything;
  std::vector<int> placed;
  struct Array {
    XlsxRange range;
    XlsxPos master;  // the array formula's own cell, the range's first
  };
  std::vector<std::vector<Array>> arrays;  // per sheet: array formulas' and data tables' ranges
  std::unordered_set<Key> changed;
  std::vector<Key> queue;

  int sheetIndex(const QString& name) const {
    const auto it = indexOf.find(sheetKey(name));
    return it == indexOf.end() ? -1 : it->second;
  }

  static Key areaKey(int sheet, int level, int block) {
    return (static_cast<Key>(static_cast<std::uint32_t>(sheet)) << 20) | (static_cast<Key>(level) << 15) |
           static_cast<Key>(block);
  }

  void readNames(const std::vector<std::pair<QString, QString>>& list) {
    std::set<QString> all;
    for (const auto& [name, _] : list) all.insert(name.toLower());
    for (const auto& [name, text] : list) {
      Reads& r = defined[name.toLower()];
      bool bracket = false, another = false;
      eachWord(
          text, [&](QStringView w) { another = another || all.count(w.toString().toLower()); }, &bracket);
      bool unreadable = false;
      std::vector<XlsxRef> refs = refsOf(text, &unreadable);
      // A name defined by another name, a function that finds its cells, or a reference that
      // moves with the cell it is used in stands for what cannot be told here.
      bool plain = !unreadable && !bracket && !another && !opaque(text);
      for (const XlsxRef& ref : refs)
        if (!ref.sheet || !wholeAbsolute(ref)) plain = false;
      if (!plain) r.everything = true;
      else r.fixed.insert(r.fixed.end(), refs.begin(), refs.end());
      r.placed = r.placed || placedFormula(text);
      const size_t length = static_cast<size_t>(name.size());
      if (nameLengths.size() <= length) nameLengths.resize(length + 1, false);
      nameLengths[length] = true;
    }
  }

  Reads readsOf(const QString& f) const {
    Reads r;
    r.refs = refsOf(f, &r.everything);
    bool bracket = false;
    if (!defined.empty())
      eachWord(
          f,
          [&](QStringView w) {
            const size_t length = static_cast<size_t>(w.size());
            if (length >= nameLengths.size() || !nameLengths[length]) return;
            const auto it = defined.find(w.toString().toLower());
            if (it == defined.end()) return;
            r.fixed.insert(r.fixed.end(), it->second.fixed.begin(), it->second.fixed.end());
            r.everything = r.everything || it->second.everything;
            r.placed = r.placed || it->second.placed;
          },
          &bracket);
    else
      eachWord(
          f, [](QStringView) {}, &bracket);
    if (bracket || opaque(f)) r.everything = true;
    r.placed = r.placed || placedFormula(f);
    return r;
  }

  void addRead(int owner, int own, const XlsxRef& ref) {
    const int sheet = ref.sheet ? sheetIndex(*ref.sheet) : own;
    if (sheet < 0) return;  // no such sheet: it reads nothing an edit can change
    int c1 = 1, c2 = kXlsxMaxCol, r1 = 1, r2 = kXlsxMaxRow;
    if (ref.kind != XlsxRef::Rows) c1 = std::min(ref.c1, ref.kind == XlsxRef::Cell ? ref.c1 : ref.c2);
    if (ref.kind != XlsxRef::Rows) c2 = std::max(ref.c1, ref.kind == XlsxRef::Cell ? ref.c1 : ref.c2);
    if (ref.kind != XlsxRef::Columns) r1 = std::min(ref.r1, ref.kind == XlsxRef::Cell ? ref.r1 : ref.r2);
    if (ref.kind != XlsxRef::Columns) r2 = std::max(ref.r1, ref.kind == XlsxRef::Cell ? ref.r1 : ref.r2);
    // The other cells of an array formula's range are its results: reading them reads it.
    const Formula& self = formulas[size_t(owner)];
    for (const Array& a : arrays[size_t(sheet)])
      if (!(sheet == self.sheet && a.master == XlsxPos{self.col, self.row}) && c1 <= a.range.c2 && a.range.c1 <= c2 &&
          r1 <= a.range.r2 && a.range.r1 <= r2)
        points.emplace_back(placeKey(sheet, a.master.col, a.master.row), owner);
    if (c1 == c2 && r1 == r2) {
      points.emplace_back(placeKey(sheet, c1, r1), owner);
      return;
    }
    // The columns in dyadic blocks: a column lies in one block of each size.
    for (int lo = c1 - 1, hi = c2; lo < hi;) {
      int level = 0;
      while (level + 1 < kColumnLevels && (lo & ((1 << (level + 1)) - 1)) == 0 && lo + (1 << (level + 1)) <= hi)
        ++level;
      areas[areaKey(sheet, level, lo >> level)].add(r1, r2, owner);
      lo += 1 << level;
    }
  }

  void reach(int f) {
    Formula& x = formulas[size_t(f)];
    if (x.reached) return;
    x.reached = true;
    queue.push_back(placeKey(x.sheet, x.col, x.row));
  }

  int formulaIn(Key place) const {
    const auto it = std::lower_bound(formulaAt.begin(), formulaAt.end(), std::pair<Key, int>{place, -1});
    return it != formulaAt.end() && it->first == place ? it->second : -1;
  }

  void spread() {
    while (!queue.empty()) {
      const Key place = queue.back();
      queue.pop_back();
      for (auto it = std::lower_bound(points.begin(), points.end(), std::pair<Key, int>{place, -1});
           it != points.end() && it->first == place; ++it)
        reach(it->second);
      const int sheet = static_cast<int>(place >> 36);
      const int row = static_cast<int>((place >> 15) & 0x1FFFFF);
      const int col = static_cast<int>(place & 0x7FFF);
      for (int level = 0; level < kColumnLevels; ++level) {
        const auto it = areas.find(areaKey(sheet, level, (col - 1) >> level));
        if (it != areas.end()) it->second.take(row, [&](int owner) { reach(owner); });
      }
    }
  }

  // What the sheet's other formulas look up before they are read: its shared formulas' first
  // cells, and the ranges of its array formulas and data tables.
  struct Master {
    XlsxPos pos;
    Reads reads;
  };
  std::vector<std::unordered_map<std::string, Master>> masters;  // per sheet, by shared index
  void readFirstCells(int sheet, const pugi::xml_document& doc) {
    const pugi::xml_node data = child(doc.document_element(), "sheetData");
    if (!data) return;
    for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
      if (!isNamed(r, "row")) continue;
      for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!isNamed(c, "c")) continue;
        const pugi::xml_node fe = child(c, "f");
        if (!fe || !fe.first_attribute()) continue;
        const char* t = fe.attribute("t").value();
        const auto pos = xlsxCellPos(c.attribute("r").value());
        if (!pos) continue;
        if (std::strcmp(t, "shared") == 0 && fe.attribute("ref"))
          masters[size_t(sheet)].emplace(fe.attribute("si").value(), Master{*pos, readsOf(innerQText(fe))});
        if (std::strcmp(t, "array") != 0 && std::strcmp(t, "dataTable") != 0) continue;
        const auto a = xlsxRangeOf(QString::fromUtf8(fe.attribute("ref").value()));
        if (a && a->c1 == pos->col && a->r1 == pos->row && (a->c2 > a->c1 || a->r2 > a->r1))
          arrays[size_t(sheet)].push_back({*a, *pos});
      }
    }
  }

  // The formulas of one sheet and what each reads.
  void readSheet(int sheet, const pugi::xml_document& doc) {
    const pugi::xml_node data = child(doc.document_element(), "sheetData");
    if (!data) return;
    auto eachCell = [&](auto&& f) {
      for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
        if (!isNamed(r, "row")) continue;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling())
          if (isNamed(c, "c"))
            if (pugi::xml_node fe = child(c, "f"))
              if (const auto pos = xlsxCellPos(c.attribute("r").value())) f(fe, *pos);
      }
    };
    // Shared formulas are read once, at their first cell; the others copy what it reads. So
    // is a formula written out down a column: each one that is the one above it copied
    // down copies what that one reads.
    struct Column {
      int row = 0;
      QString text;
      std::unique_ptr<XlsxCopied> copied;  // made once a second formula looks like the first
      Reads reads;
    };
    std::unordered_map<int, Column> columns;
    auto moved = [](Reads reads, int dr, int dc) {
      for (XlsxRef& ref : reads.refs)
        if (!shifted(ref, dr, dc)) reads.everything = true;
      return reads;
    };
    std::unordered_set<Key> seen;
    eachCell([&](pugi::xml_node fe, XlsxPos pos) {
      // The first cell met at a place is the one a calculator reads.
      if (!seen.insert(cellKey(pos.col, pos.row)).second) return;
      const int id = static_cast<int>(formulas.size());
      formulas.push_back({sheet, pos.col, pos.row});
      formulaAt.emplace_back(placeKey(sheet, pos.col, pos.row), id);
      const char* t = fe.attribute("t").value();
      Reads reads;
      if (std::strcmp(t, "dataTable") == 0) {
        reads.everything = true;  // its inputs are named by its attributes, not its text
      } else if (std::strcmp(t, "shared") == 0 && !fe.attribute("ref")) {
        const auto m = masters[size_t(sheet)].find(fe.attribute("si").value());
        if (m == masters[size_t(sheet)].end()) reads.everything = true;
        else reads = moved(m->second.reads, pos.row - m->second.pos.row, pos.col - m->second.pos.col);
      } else if (std::strcmp(t, "shared") == 0) {
        reads = masters[size_t(sheet)].at(fe.attribute("si").value()).reads;
      } else {
        const QString text = innerQText(fe);
        Column& above = columns[pos.col];
        bool copy = false;
        if (!above.text.isEmpty() && !above.copied && sameButDigits(above.text, text)) try {
            above.copied = std::make_unique<XlsxCopied>(above.text);
          } catch (const XlsxRefused&) {
          }
        if (above.copied) try {
            copy = above.copied->writes(pos.row - above.row, 0, text);
          } catch (const XlsxRefused&) {
          }
        if (copy) {
          reads = moved(above.reads, pos.row - above.row, 0);
        } else {
          reads = readsOf(text);
          above = Column{pos.row, text, nullptr, reads};
        }
      }
      formulas[size_t(id)].constant = !reads.everything && !reads.placed && reads.refs.empty() && reads.fixed.empty();
      if (reads.everything) everything.push_back(id);
      if (reads.placed) placed.push_back(id);
      if (reads.everything) return;
      for (const XlsxRef& ref : reads.refs) addRead(id, sheet, ref);
      for (const XlsxRef& ref : reads.fixed) addRead(id, sheet, ref);
    });
  }
};

}  // namespace xlsxreach

struct XlsxReach::Impl : xlsxreach::Data {};

XlsxReach::XlsxReach(const std::vector<Sheet>& sheets, const std::vector<std::pair<QString, QString>>& names,
                     const Edit& edit)
    : d_(std::make_unique<Impl>()) {
  Impl& d = *d_;
  for (size_t i = 0; i < sheets.size(); ++i)
    d.indexOf.emplace(xlsxreach::sheetKey(sheets[i].name), static_cast<int>(i));
  d.arrays.resize(sheets.size());
  d.masters.resize(sheets.size());
  d.readNames(names);
  // Array ranges first, on every sheet: a formula may read one on a sheet read after its own.
  for (size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i].doc) d.readFirstCells(static_cast<int>(i), *sheets[i].doc);
  for (size_t i = 0; i < sheets.size(); ++i)
    if (sheets[i].doc) d.readSheet(static_cast<int>(i), *sheets[i].doc);
  if (!std::is_sorted(d.formulaAt.begin(), d.formulaAt.end())) std::sort(d.formulaAt.begin(), d.formulaAt.end());
  std::sort(d.points.begin(), d.points.end());
  for (auto& [key, rows] : d.areas) rows.build();

  bool any = edit.renamed || !edit.moved.empty();
  for (const auto& [sheet, cells] : edit.changed) {
    const int s = d.sheetIndex(sheet);
    if (s < 0) continue;
    for (const XlsxPos& p : cells) {
      any = true;
      const xlsxreach::Key place = xlsxreach::placeKey(s, p.col, p.row);
      d.changed.insert(place);
      d.queue.push_back(place);
      // A formula written, rewritten or moved there is reached: what it holds is from before.
      // One of constants alone is not: its text gives its result wherever it stands.
      if (const int f = d.formulaIn(place);
          f >= 0 && !d.formulas[size_t(f)].reached && !d.formulas[size_t(f)].constant) {
        d.formulas[size_t(f)].reached = true;
      }
    }
  }
  if (any)
    for (const int f : d.everything) d.reach(f);
  std::map<int, int> moved;  // sheet -> first row moved
  for (const auto& [sheet, first] : edit.moved) moved[d.sheetIndex(sheet)] = first;
  for (const int f : d.placed) {
    const auto& x = d.formulas[size_t(f)];
    const auto m = moved.find(x.sheet);
    if (edit.renamed || (m != moved.end() && x.row >= m->second)) d.reach(f);
  }
  d.spread();
}

XlsxReach::~XlsxReach() = default;

bool XlsxReach::reached(const QString& sheet, int col, int row) const {
  return reached(d_->sheetIndex(sheet), col, row);
}

int XlsxReach::sheetIndex(const QString& sheet) const { return d_->sheetIndex(sheet); }

bool XlsxReach::reached(int s, int col, int row) const {
  if (s < 0) return false;
  const xlsxreach::Key place = xlsxreach::placeKey(s, col, row);
  if (const int f = d_->formulaIn(place); f >= 0) return d_->formulas[size_t(f)].reached;
  if (d_->changed.count(place)) return true;
  for (const Impl::Array& a : d_->arrays[size_t(s)])
    if (col >= a.range.c1 && col <= a.range.c2 && row >= a.range.r1 && row <= a.range.r2)
      if (const int f = d_->formulaIn(xlsxreach::placeKey(s, a.master.col, a.master.row));
          f >= 0 && d_->formulas[size_t(f)].reached)
        return true;
  return false;
}

// ---------------------------------------------------------------- what each cell holds

namespace xlsxreach {

// A hash of an element's text, read where it stands when it is one run of text.
size_t textHash(pugi::xml_node n, size_t seed) {
  const pugi::xml_node only = n.first_child();
  if (only && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata) && !only.next_sibling()) {
    const char* v = only.value();
    return qHashBits(v, std::strlen(v), seed);
  }
  const std::string all = innerText(n);
  return qHashBits(all.data(), all.size(), seed);
}

size_t mixed(size_t h, int part) { return h * 0x9E3779B97F4A7C15ull + static_cast<size_t>(part); }

}  // namespace xlsxreach

XlsxCellPrints xlsxCellPrints(const pugi::xml_document& doc,
                              const std::function<std::optional<QString>(const QString&)>& partOf) {
  using xlsxreach::mixed;
  using xlsxreach::textHash;
  XlsxCellPrints out;
  const pugi::xml_node data = child(doc.document_element(), "sheetData");
  if (!data) return out;
  // A formula's text; references to other sheets written by the sheet's part, which a rename
  // keeps.
  auto formulaHash = [&](pugi::xml_node f, size_t seed) -> size_t {
    const pugi::xml_node only = f.first_child();
    const bool plain = only && only.type() == pugi::node_pcdata && !only.next_sibling();
    if (plain && !std::strchr(only.value(), '!')) return textHash(f, seed);
    const QString text = innerQText(f);
    if (!text.contains(QLatin1Char('!'))) return textHash(f, seed);
    try {
      return qHash(xlsxMapRefs(text,
                               [&](const XlsxRef& ref) -> std::optional<QString> {
                                 if (ref.external || !ref.sheet) return std::nullopt;
                                 const auto part = partOf(*ref.sheet);
                                 if (!part) return std::nullopt;
                                 XlsxRef r = ref;
                                 r.prefix.clear();
                                 return QStringLiteral("\x01") + *part + QLatin1Char('!') + r.text();
                               }),
                   seed);
    } catch (const XlsxRefused&) {
      return textHash(f, seed);
    }
  };
  struct Master {
    XlsxPos pos;
    size_t hash;
  };
  std::unordered_map<std::string, Master> masters;
  struct Copy {
    size_t at;  // in out
    XlsxPos pos;
    const char* si;
  };
  std::vector<Copy> copies;  // shared formulas' other cells, told once their first is met
  auto mix = [](size_t h, int part, const char* s) { return qHashBits(s, std::strlen(s), mixed(h, part)); };
  for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
    if (!isNamed(r, "row")) continue;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (!isNamed(c, "c")) continue;
      const auto pos = xlsxCellPos(c.attribute("r").value());
      if (!pos) continue;
      pugi::xml_node f, v, is;
      for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
        if (k.type() != pugi::node_element) continue;
        const char* name = localName(k);
        if (!f && name[0] == 'f' && !name[1]) f = k;
        else if (!v && name[0] == 'v' && !name[1]) v = k;
        else if (!is && std::strcmp(name, "is") == 0) is = k;
      }
      size_t h = 0;
      if (f) {
        const char* t = f.attribute("t").value();
        const bool shared = std::strcmp(t, "shared") == 0;
        if (shared && !f.attribute("ref")) {
          copies.push_back({out.size(), *pos, f.attribute("si").value()});
        } else {
          // Its kind, an array formula's range (where its results go), a data table's inputs:
          // every attribute but a shared formula's number and range.
          h = 1;
          for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute())
            if (!shared || (std::strcmp(a.name(), "si") != 0 && std::strcmp(a.name(), "ref") != 0))
              h = mix(mix(h, 2, a.name()), 3, a.value());
          h = formulaHash(f, mixed(h, 4));
          if (shared) masters.emplace(f.attribute("si").value(), Master{*pos, h});
        }
      } else {
        if (!v && !is) continue;  // an empty cell is no cell
        h = mix(5, 6, c.attribute("t").value());
        h = v ? textHash(v, mixed(h, 7)) : mixed(h, 8);
        h = is ? textHash(is, mixed(h, 9)) : mixed(h, 10);
      }
      out.emplace_back(xlsxreach::cellKey(pos->col, pos->row), static_cast<std::uint64_t>(h));
    }
  }
  // A shared formula's other cell holds its first cell's formula, moved.
  for (const Copy& k : copies) {
    const auto m = masters.find(k.si);
    size_t h = mixed(11, 12);
    if (m != masters.end()) {
      h = mixed(h, 13) ^ m->second.hash;
      h = qHash(k.pos.row - m->second.pos.row, mixed(h, 14));
      h = qHash(k.pos.col - m->second.pos.col, mixed(h, 15));
    }
    out[k.at].second = static_cast<std::uint64_t>(h);
  }
  // The first cell at a place is the one read. Cells are nearly always stored in order.
  const auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
            out.end());
  return out;
}

std::vector<XlsxPos> xlsxChangedCells(const XlsxCellPrints& before, const XlsxCellPrints& after) {
  std::vector<XlsxPos> out;
  auto pos = [](std::uint64_t key) { return XlsxPos{static_cast<int>(key & 0x7FFF), static_cast<int>(key >> 15)}; };
  size_t i = 0, j = 0;
  while (i < before.size() || j < after.size()) {
    if (j == after.size() || (i < before.size() && before[i].first < after[j].first)) {
      out.push_back(pos(before[i++].first));
    } else if (i == before.size() || after[j].first < before[i].first) {
      out.push_back(pos(after[j++].first));
    } else {
      if (before[i].second != after[j].second) out.push_back(pos(before[i].first));
      ++i, ++j;
    }
  }
  return out;
}
