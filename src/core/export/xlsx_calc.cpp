#include "core/export/xlsx_calc.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/export/number_format.h"
#include "core/export/xlsx_patch_book.h"
#include "core/utils/number_text.h"

using namespace xlsx;

namespace {

using Key = std::uint64_t;
Key keyOf(int col, int row) {
  return (static_cast<Key>(static_cast<std::uint32_t>(col)) << 32) | static_cast<std::uint32_t>(row);
}

// A cell deeper than the stack allows: worked out first by the caller's loop.
struct Defer {
  Key cell;
};

// An error value met where a value is needed: it goes up to the cell, or to the IFERROR
// that catches it.
struct CalcError {
  QString code;
};

struct Val {
  enum Kind { Empty, Num, Text, Bool, Range, Error, Array } kind = Empty;
  double n = 0;
  QString t;  // a text, an error's code, or the sheet a range is on
  bool b = false;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool elsewhere = false;  // a range on another sheet, named in t
  // An array's values row by row, rows times columns of them.
  std::shared_ptr<const std::vector<Val>> items;
  int rows = 0, cols = 0;

  static Val num(double v) {
    Val x;
    x.kind = Num;
    x.n = v;
    return x;
  }
  static Val text(const QString& v) {
    Val x;
    x.kind = Text;
    x.t = v;
    return x;
  }
  static Val truth(bool v) {
    Val x;
    x.kind = Bool;
    x.b = v;
    return x;
  }
  static Val error(const QString& code) {
    Val x;
    x.kind = Error;
    x.t = code;
    return x;
  }
  static Val array(std::vector<Val> values, int rows, int cols) {
    Val x;
    x.kind = Array;
    x.items = std::make_shared<const std::vector<Val>>(std::move(values));
    x.rows = rows;
    x.cols = cols;
    return x;
  }
  static Val range(int c1, int r1, int c2, int r2, const std::optional<QString>& sheet = std::nullopt) {
    Val x;
    x.kind = Range;
    x.c1 = std::min(c1, c2), x.c2 = std::max(c1, c2);
    x.r1 = std::min(r1, r2), x.r2 = std::max(r1, r2);
    if (sheet) {
      x.t = *sheet;
      x.elsewhere = true;
    }
    return x;
  }
  static Val of(const XlsxValue& v) {
    if (std::holds_alternative<double>(v)) return num(std::get<double>(v));
    if (std::holds_alternative<QString>(v)) return text(std::get<QString>(v));
    if (std::holds_alternative<bool>(v)) return truth(std::get<bool>(v));
    if (std::holds_alternative<XlsxError>(v)) return error(std::get<XlsxError>(v).code);
    return {};
  }
  XlsxValue plain() const {
    switch (kind) {
      case Num: return n;
      case Text: return t;
      case Bool: return b;
      case Error: return XlsxError{t};
      default: return XlsxEmpty{};
    }
  }
  bool multi() const { return kind == Range || kind == Array; }
  bool oneCell() const { return kind == Range && c1 == c2 && r1 == r2; }
};

// The error codes a cell can hold.
bool errorCode(const QString& t) {
  static const char* const codes[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};
  return std::any_of(std::begin(codes), std::end(codes), [&](const char* c) { return t == QLatin1String(c); });
}

double roundAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

bool decimalText(const QString& t, double* out) {
  static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
  if (!re.match(t).hasMatch()) return false;
  bool ok = false;
  *out = xlsxNumber(t.trimmed(), &ok);
  return ok;
}

double number(const Val& v) {
  switch (v.kind) {
    case Val::Error: throw CalcError{v.t};
    case Val::Empty: return 0;
    case Val::Num: return v.n;
    case Val::Bool: return v.b ? 1 : 0;
    case Val::Text: {
      if (v.t.isEmpty()) return 0;
      double d = 0;
      if (decimalText(v.t, &d)) return d;
      throw XlsxNoCalc{};
    }
    default: throw XlsxNoCalc{};
  }
}

QString numberForm(double n) {
  if (!std::isfinite(n)) throw XlsxNoCalc{};
  if (n == std::trunc(n) && std::fabs(n) < 1e21) return QString::number(n, 'f', 0);
  return numtext::shortest(n);
}

QString textForm(const Val& v) {
  switch (v.kind) {
    case Val::Error: throw CalcError{v.t};
    case Val::Empty: return {};
    case Val::Num: return numberForm(v.n);
    case Val::Bool: return v.b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Val::Text: return v.t;
    default: throw XlsxNoCalc{};
  }
}

bool truth(const Val& v) {
  switch (v.kind) {
    case Val::Error: throw CalcError{v.t};
    case Val::Bool: return v.b;
    case Val::Empty: return false;
    case Val::Num: return v.n != 0;
    case Val::Text:
      if (v.t.isEmpty()) return false;
      throw XlsxNoCalc{};
    default: throw XlsxNoCalc{};
  }
}

}  // namespace

struct XlsxCalc::Impl {
  XlsxSheet& sheet;
  QStringList shared;
  // Cells by position, filled once and read at every reference: an open table (the first
  // cell met at a position kept), without a node allocated for each cell.
  struct CellTable {
    std::vector<Key> keys;
    std::vector<pugi::xml_node> nodes;
    std::vector<unsigned char> taken;
    size_t mask = 0, count = 0;

    static size_t spot(Key k, size_t mask) {
      const Key h = k * 0x9E3779B97F4A7C15ull;
      return static_cast<size_t>(h ^ (h >> 29)) & mask;
    }
    void grow() {
      const size_t size = taken.empty() ? 1024 : taken.size() * 2;
      std::vector<Key> oldKeys(size);
      std::vector<pugi::xml_node> oldNodes(size);
      std::vector<unsigned char> oldTaken(size, 0);
      oldKeys.swap(keys);
      oldNodes.swap(nodes);
      oldTaken.swap(taken);
      mask = size - 1;
      for (size_t i = 0; i < oldTaken.size(); ++i) {
        if (!oldTaken[i]) continue;
        size_t at = spot(oldKeys[i], mask);
        while (taken[at]) at = (at + 1) & mask;
        keys[at] = oldKeys[i];
        nodes[at] = oldNodes[i];
        taken[at] = 1;
      }
    }
    void emplace(Key k, pugi::xml_node n) {
      if ((count + 1) * 2 > taken.size()) grow();
      for (size_t i = spot(k, mask);; i = (i + 1) & mask) {
        if (!taken[i]) {
          keys[i] = k;
          nodes[i] = n;
          taken[i] = 1;
          ++count;
          return;
        }
        if (keys[i] == k) return;
      }
    }
    // The cell at k; none (a null node) when there is none.
    pugi::xml_node find(Key k) const {
      if (taken.empty()) return {};
      for (size_t i = spot(k, mask);; i = (i + 1) & mask) {
        if (!taken[i]) return {};
        if (keys[i] == k) return nodes[i];
      }
    }
  };
  CellTable cells;
  struct Master {
    QString formula;
    int col, row;
  };
  std::unordered_map<std::string, Master> masters;
  std::unordered_map<Key, XlsxValue> cache;
  std::unordered_set<Key> failed;
  std::unordered_set<Key> inProgress;
  int cellDepth = 0;
  int nesting = 0;
  std::function<XlsxCalc*(const QString&)> other;
  std::shared_ptr<const XlsxNames> names;
  QString sheetName;
  bool date1904 = false;
  std::unordered_set<QString> namesInProgress;
  // The cells of array formulas and data tables: each cell of a range to its first cell.
  std::unordered_map<Key, Key> arrayOf;
  // The extent of the cells held: ranges past it (whole columns) read only up to it.
  int maxCol = 0, maxRow = 0;
  // The formula being worked out (ROW() and COLUMN() without a reference).
  int hereCol = 0, hereRow = 0;
  // Inside an array formula or SUMPRODUCT: operators work value by value over ranges.
  int arrays = 0;
  // Cells read by lookups, criteria and arrays in one pass: past the budget, what is left
  // is not worked out here (the spreadsheet works it out on opening).
  static constexpr long long kBudget = 20000000;
  long long spent = 0;
  std::vector<XlsxPos> droppedCells;

  void charge(long long cells) {
    spent += std::max(0LL, cells);
    if (spent > kBudget) throw XlsxNoCalc{};
  }

  // The value of a cell on another sheet; a chain too deep to follow there is given up.
  Val across(const QString& sheet, int col, int row) {
    XlsxCalc* calc = other ? other(sheet) : nullptr;
    if (!calc) throw XlsxNoCalc{};
    Impl& there = *calc->d_;
    if (&there == this) return value(col, row);
    try {
      return there.value(col, row);
    } catch (const Defer&) {
      throw XlsxNoCalc{};
    }
  }

  Impl(XlsxSheet& s, const QStringList& strings) : sheet(s), shared(strings) {
    for (pugi::xml_node r = s.data.first_child(); r; r = r.next_sibling()) {
      if (!isNamed(r, "row")) continue;
      for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!isNamed(c, "c")) continue;
        const auto pos = xlsxCellPos(c.attribute("r").value());
        if (!pos) continue;
        cells.emplace(keyOf(pos->col, pos->row), c);
        maxCol = std::max(maxCol, pos->col);
        maxRow = std::max(maxRow, pos->row);
        pugi::xml_node f = child(c, "f");
        if (!f) continue;
        const char* t = f.attribute("t").value();
        if (std::strcmp(t, "shared") == 0 && f.attribute("ref"))
          masters[f.attribute("si").value()] = Master{innerQText(f), pos->col, pos->row};
        if (std::strcmp(t, "array") == 0 || std::strcmp(t, "dataTable") == 0) {
          const auto range = xlsxRangeOf(QString::fromUtf8(f.attribute("ref").value()));
          const Key first = keyOf(pos->col, pos->row);
          arrayOf[first] = first;
          if (range && range->c1 == pos->col && range->r1 == pos->row &&
              static_cast<long long>(range->c2 - range->c1 + 1) * (range->r2 - range->r1 + 1) <= 200000)
            for (int rr = range->r1; rr <= range->r2; ++rr)
              for (int cc = range->c1; cc <= range->c2; ++cc) arrayOf.emplace(keyOf(cc, rr), first);
        }
      }
    }
    cache.reserve(cells.count);
  }

  std::optional<QString> formula(pugi::xml_node c, int col, int row) {
    pugi::xml_node f = child(c, "f");
    if (!f) return std::nullopt;
    if (std::strcmp(f.attribute("t").value(), "shared") == 0 && !f.attribute("ref")) {
      const auto it = masters.find(f.attribute("si").value());
      if (it == masters.end()) throw XlsxNoCalc{};
      return xlsxTranslate(it->second.formula, row - it->second.row, col - it->second.col);
    }
    return innerQText(f);
  }

  Val literal(pugi::xml_node c) {
    const char* t = c.attribute("t").value();
    const pugi::xml_node vn = child(c, "v");
    if (!*t) {
      // A plain number, what nearly every cell holds: its digits are read where they stand.
      if (!vn) return {};
      pugi::xml_node only = vn.first_child();
      if (only && only.type() == pugi::node_pcdata && !only.next_sibling()) {
        const char* raw = only.value();
        char16_t wide[40];
        qsizetype n = 0;
        while (n < 40 && raw[n] && static_cast<unsigned char>(raw[n]) < 0x80) {
          wide[n] = static_cast<char16_t>(raw[n]);
          ++n;
        }
        if (!raw[n]) {
          bool ok = false;
          const double d = xlsxNumber(QStringView(wide, n), &ok);
          return ok ? Val::num(d) : Val{};
        }
      }
    }
    const QString v = innerQText(vn);
    if (!std::strcmp(t, "inlineStr")) {
      pugi::xml_node is = child(c, "is");
      return is ? Val::text(innerQText(is)) : Val{};
    }
    if (!std::strcmp(t, "s")) {
      bool ok = false;
      const int i = v.toInt(&ok);
      return ok && i >= 0 && i < shared.size() ? Val::text(shared[i]) : Val{};
    }
    if (!std::strcmp(t, "str")) return vn ? Val::text(v) : Val{};
    if (!std::strcmp(t, "b")) return Val::truth(v == QLatin1String("1"));
    if (!std::strcmp(t, "e")) {
      if (errorCode(v)) return Val::error(v);
      throw XlsxNoCalc{};
    }
    bool ok = false;
    const double d = xlsxNumber(v, &ok);
    return ok && vn ? Val::num(d) : Val{};
  }

  // The value of a cell met inside a formula.
  Val value(int col, int row) {
    const Key k = keyOf(col, row);
    if (const auto it = cache.find(k); it != cache.end()) return Val::of(it->second);
    if (failed.count(k)) throw XlsxNoCalc{};
    if (const auto a = arrayOf.empty() ? arrayOf.end() : arrayOf.find(k); a != arrayOf.end() && a->second != k) {
      // A cell of an array formula's range holds what its first cell works out.
      const Key first = a->second;
      (void)value(static_cast<int>(first >> 32), static_cast<int>(first & 0xffffffffu));
      if (const auto it = cache.find(k); it != cache.end()) return Val::of(it->second);
      throw XlsxNoCalc{};
    }
    const pugi::xml_node c = cells.find(k);
    if (!c) return {};
    if (!child(c, "f")) {
      const Val v = literal(c);
      cache[k] = v.plain();
      return v;
    }
    if (inProgress.count(k)) throw XlsxNoCalc{};
    if (cellDepth >= kStackCells) throw Defer{k};
    return compute(k, col, row);
  }

  // Works a formula cell out; caches its value, or marks it as failed.
  Val compute(Key k, int col, int row) {
    const pugi::xml_node c = cells.find(k);
    if (!c) return {};
    struct Mark {
      Impl& d;
      Key k;
      bool owned;
      Mark(Impl& dd, Key kk) : d(dd), k(kk), owned(d.inProgress.insert(kk).second) { ++d.cellDepth; }
      ~Mark() {
        --d.cellDepth;
        if (owned) d.inProgress.erase(k);
      }
    } mark(*this, k);
    try {
      const pugi::xml_node f = child(c, "f");
      if (!f) {
        const Val v = literal(c);
        cache[k] = v.plain();
        return v;
      }
      const char* type = f.attribute("t").value();
      if (std::strcmp(type, "dataTable") == 0) throw XlsxNoCalc{};
      struct Here {
        Impl& d;
        int col, row;
        Here(Impl& dd, int c, int r) : d(dd), col(d.hereCol), row(d.hereRow) {
          d.hereCol = c;
          d.hereRow = r;
        }
        ~Here() {
          d.hereCol = col;
          d.hereRow = row;
        }
      } here(*this, col, row);
      if (std::strcmp(type, "array") == 0) return arrayFormula(k, c, f, col, row);
      Val v;
      try {
        v = workCell(c, f, col, row);
        if (v.oneCell()) v = deref(v);
      } catch (const CalcError& e) {
        v = Val::error(e.code);
      }
      if (v.multi()) throw XlsxNoCalc{};
      if (v.kind == Val::Num && !std::isfinite(v.n)) v = Val::error(QStringLiteral("#NUM!"));
      cache[k] = v.plain();
      return v;
    } catch (const XlsxNoCalc&) {
      // A formula fails the same way wherever it is met: only cells that read themselves,
      // or read what cannot be worked out, fail.
      failed.insert(k);
      throw;
    }
  }

  XlsxValue top(int col, int row) {
    const Key k0 = keyOf(col, row);
    std::vector<std::pair<Key, XlsxPos>> stack{{k0, {col, row}}};
    while (!stack.empty()) {
      const auto [k, p] = stack.back();
      if (cache.count(k) || failed.count(k)) {
        inProgress.erase(k);
        stack.pop_back();
        continue;
      }
      try {
        cellDepth = 0;
        compute(k, p.col, p.row);
        inProgress.erase(k);
        stack.pop_back();
      } catch (const Defer& d) {
        if (stack.size() >= static_cast<size_t>(kMaxChain)) {
          for (const auto& e : stack) inProgress.erase(e.first);
          throw XlsxCalcTooDeep();
        }
        inProgress.insert(k);  // waiting for the cell below: still in progress
        stack.push_back({d.cell, {static_cast<int>(d.cell >> 32), static_cast<int>(d.cell & 0xffffffffu)}});
      } catch (const XlsxNoCalc&) {
        inProgress.erase(k);
        stack.pop_back();
      } catch (...) {
        for (const auto& e : stack) inProgress.erase(e.first);
        throw;
      }
    }
    if (const auto it = cache.find(k0); it != cache.end()) return it->second;
    throw XlsxNoCalc{};
  }

  // The functions, given how many arguments were written and how to work out the i-th of
  // them (when it is asked for: IF works out one branch only). The parser and a formula's
  // shape both call it, so that they work every function out alike.
  template <class Argument>
  Val apply(const QString& name, const qsizetype n, Argument&& argument) {
    auto plain = [&](int i) {
      Val v = argument(i);
      if (v.multi()) throw XlsxNoCalc{};
      return v;
    };
    if (name == QLatin1String("IF")) {
      if (n < 2 || n > 3) throw XlsxNoCalc{};
      if (arrays > 0) {
        // In an array formula a condition over a range picks value by value.
        const Val cond = argument(0);
        if (cond.multi()) {
          const Val c = toArray(cond);
          const Val yes = toArray(argument(1)),
                    no = n == 3 ? toArray(argument(2)) : Val::array({Val::truth(false)}, 1, 1);
          const int rows = std::max({c.rows, yes.rows, no.rows}), cols = std::max({c.cols, yes.cols, no.cols});
          std::vector<Val> out;
          for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
              try {
                out.push_back(truth(at(c, i, j)) ? at(yes, i, j) : at(no, i, j));
              } catch (const CalcError& e) {
                out.push_back(Val::error(e.code));
              }
            }
          return Val::array(std::move(out), rows, cols);
        }
        if (truth(cond)) return argument(1);
        return n == 3 ? argument(2) : Val::truth(false);
      }
      if (truth(plain(0))) return plain(1);
      return n == 3 ? plain(2) : Val::truth(false);
    }
    if (name == QLatin1String("ISNUMBER") || name == QLatin1String("ISBLANK")) {
      if (n != 1) throw XlsxNoCalc{};
      Val v;
      try {
        v = plain(0);
      } catch (const CalcError&) {
        return Val::truth(false);  // an error is neither
      }
      return Val::truth(name == QLatin1String("ISNUMBER") ? v.kind == Val::Num : v.kind == Val::Empty);
    }
    if (name == QLatin1String("AND") || name == QLatin1String("OR")) {
      const bool isAnd = name == QLatin1String("AND");
      bool acc = isAnd;
      for (int i = 0; i < n; ++i) {
        const bool t = truth(plain(i));
        acc = isAnd ? acc && t : acc || t;
      }
      return Val::truth(acc);
    }
    if (name == QLatin1String("NOT")) {
      if (n != 1) throw XlsxNoCalc{};
      return Val::truth(!truth(plain(0)));
    }
    if (name == QLatin1String("ABS")) {
      if (n != 1) throw XlsxNoCalc{};
      return Val::num(std::fabs(number(plain(0))));
    }
    if (name == QLatin1String("ROUND")) {
      if (n != 2) throw XlsxNoCalc{};
      const double x = number(plain(0));
      const double dd = roundAway(number(plain(1)));
      if (!std::isfinite(x) || !std::isfinite(dd)) throw XlsxNoCalc{};
      const double scale = std::pow(10.0, dd);
      const double r = roundAway(x * scale) / scale;
      if (!std::isfinite(r)) throw XlsxNoCalc{};
      return Val::num(r);
    }
    if (name == QLatin1String("SUM") || name == QLatin1String("COUNT") || name == QLatin1String("MIN") ||
        name == QLatin1String("MAX") || name == QLatin1String("AVERAGE")) {
      // Only numbers count; an error among them is the result, except for COUNT.
      const bool count = name == QLatin1String("COUNT");
      std::vector<double> nums;
      auto take = [&](const Val& x) {
        if (x.kind == Val::Num) nums.push_back(x.n);
        else if (x.kind == Val::Error && !count) throw CalcError{x.t};
      };
      for (int i = 0; i < n; ++i) {
        Val v;
        try {
          v = argument(i);
        } catch (const CalcError&) {
          if (count) continue;
          throw;
        }
        // Sums are as cheap as they always were: only lookups, criteria and arrays are charged.
        if (v.kind == Val::Range) each(Val::range(v.c1, v.r1, v.c2, v.r2, sheetOfRange(v)), take, false);
        else if (v.kind == Val::Array) each(v, take, false);
        else take(v);
      }
      if (count) return Val::num(static_cast<double>(nums.size()));
      if (name == QLatin1String("MIN") || name == QLatin1String("MAX")) {
        if (nums.empty()) return Val::num(0);
        double m = nums[0];
        for (double x : nums) m = name == QLatin1String("MIN") ? std::min(m, x) : std::max(m, x);
        return Val::num(m);
      }
      double total = 0;
      for (double x : nums) total += x;
      if (name == QLatin1String("AVERAGE")) {
        if (nums.empty()) throw CalcError{QStringLiteral("#DIV/0!")};
        return Val::num(total / static_cast<double>(nums.size()));
      }
      return Val::num(total);
    }
    throw XlsxNoCalc{};
  }

  static std::optional<QString> sheetOfRange(const Val& v) {
    return v.elsewhere ? std::optional<QString>(v.t) : std::nullopt;
  }

  // ------------------------------------------------------------ references and arrays

  // The calculator of the sheet a range is on.
  Impl& sheetOf(const Val& v) {
    if (!v.elsewhere) return *this;
    XlsxCalc* calc = other ? other(v.t) : nullptr;
    if (!calc) throw XlsxNoCalc{};
    return *calc->d_;
  }

  Val cellOf(const Val& range, int col, int row) {
    return range.elsewhere ? across(range.t, col, row) : value(col, row);
  }

  // A one-cell range's value; anything else as it is.
  Val deref(const Val& v) { return v.oneCell() ? cellOf(v, v.c1, v.r1) : v; }

  // A reference of a formula: a range, or a cell's value unless the reference itself is
  // asked for. Whole columns and rows reach every cell of the sheet.
  Val reference(const XlsxRef& ref, bool asReference) {
    int c1 = ref.c1, r1 = ref.r1, c2 = ref.c2, r2 = ref.r2;
    if (ref.kind == XlsxRef::Cell) c2 = c1, r2 = r1;
    else if (ref.kind == XlsxRef::Columns) r1 = 1, r2 = kXlsxMaxRow;
    else if (ref.kind == XlsxRef::Rows) c1 = 1, c2 = kXlsxMaxCol;
    const Val r = Val::range(c1, r1, c2, r2, ref.sheet);
    return ref.kind == XlsxRef::Cell && !asReference ? deref(r) : r;
  }

  // A defined name, worked out where it is used: this sheet's own first, then the book's.
  Val named(const QString& name, bool asReference) {
    if (!names) throw XlsxNoCalc{};
    const auto it = names->find(name);
    if (it == names->end()) throw XlsxNoCalc{};
    const XlsxName* pick = nullptr;
    for (const XlsxName& n : it->second)
      if (!n.sheet.isEmpty() && n.sheet.compare(sheetName, Qt::CaseInsensitive) == 0) pick = &n;
    if (!pick)
      for (const XlsxName& n : it->second)
        if (n.sheet.isEmpty()) pick = &n;
    if (!pick) throw XlsxNoCalc{};
    if (!namesInProgress.insert(name).second) throw XlsxNoCalc{};  // a name that reads itself
    struct Leave {
      Impl& d;
      QString name;
      ~Leave() { d.namesInProgress.erase(name); }
    } leave{*this, name};
    QString text = pick->formula.trimmed();
    if (text.startsWith(QLatin1Char('='))) text.remove(0, 1);
    Parser p{*this, text};
    p.refs = true;
    Val v = p.comparison();
    p.spaces();
    if (p.pos != text.size()) throw XlsxNoCalc{};
    return asReference ? v : deref(v);
  }

  // The cells of a range, row by row, up to the extent of the cells its sheet holds: the
  // positions past it are empty and only counted (returned).
  template <class F>
  long long each(const Val& v, F&& f, bool charged = true) {
    if (v.kind == Val::Array) {
      for (const Val& x : *v.items) f(x);
      return 0;
    }
    if (v.kind != Val::Range) {
      f(v);
      return 0;
    }
    Impl& there = sheetOf(v);
    const int r2 = std::min(v.r2, there.maxRow), c2 = std::min(v.c2, there.maxCol);
    const long long visited = r2 < v.r1 || c2 < v.c1 ? 0 : static_cast<long long>(r2 - v.r1 + 1) * (c2 - v.c1 + 1);
    if (visited > 200000) throw XlsxNoCalc{};
    if (charged) charge(visited);
    for (int r = v.r1; r <= r2; ++r)
      for (int c = v.c1; c <= c2; ++c) f(cellOf(v, c, r));
    return static_cast<long long>(v.r2 - v.r1 + 1) * (v.c2 - v.c1 + 1) - visited;
  }

  // A range or a single value as an array of its values.
  Val toArray(const Val& v) {
    if (v.kind == Val::Array) return v;
    if (v.kind != Val::Range) return Val::array({v}, 1, 1);
    const long long size = static_cast<long long>(v.r2 - v.r1 + 1) * (v.c2 - v.c1 + 1);
    if (size > 200000) throw XlsxNoCalc{};
    charge(size);
    std::vector<Val> out;
    out.reserve(static_cast<size_t>(size));
    for (int r = v.r1; r <= v.r2; ++r)
      for (int c = v.c1; c <= v.c2; ++c) out.push_back(cellOf(v, c, r));
    return Val::array(std::move(out), v.r2 - v.r1 + 1, v.c2 - v.c1 + 1);
  }

  // The value at (i, j) of an array spread to a larger one: a single row or column repeats,
  // a position past both is "#N/A".
  static Val at(const Val& a, int i, int j) {
    const int r = a.rows == 1 ? 0 : i, c = a.cols == 1 ? 0 : j;
    if (r >= a.rows || c >= a.cols) return Val::error(QStringLiteral("#N/A"));
    return (*a.items)[static_cast<size_t>(r) * static_cast<size_t>(a.cols) + static_cast<size_t>(c)];
  }

  static Val scalar(const Val& a, const Val& b, const char* op) {
    switch (op[0]) {
      case '+': return Val::num(number(a) + number(b));
      case '-': return Val::num(number(a) - number(b));
      case '*': return Val::num(number(a) * number(b));
      case '/': {
        const double x = number(a), y = number(b);
        if (y == 0) throw CalcError{QStringLiteral("#DIV/0!")};
        return Val::num(x / y);
      }
      case '^': return Val::num(std::pow(number(a), number(b)));
      case '&': return Val::text(textForm(a) + textForm(b));
      case 'n': return Val::num(-number(b));  // "neg"
      case 'p': return Val::num(number(b));   // "pos"
      default: return Val::truth(Parser::compare(a, b, op));
    }
  }

  // One operator over two values: a one-cell range stands for its value; in an array
  // formula (and SUMPRODUCT) ranges and arrays go value by value.
  Val binary(const Val& a, const Val& b, const char* op) {
    if (arrays > 0 && (a.multi() || b.multi())) {
      const Val x = toArray(a), y = toArray(b);
      const int rows = std::max(x.rows, y.rows), cols = std::max(x.cols, y.cols);
      std::vector<Val> out;
      out.reserve(static_cast<size_t>(rows) * static_cast<size_t>(cols));
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
          try {
            out.push_back(scalar(at(x, i, j), at(y, i, j), op));
          } catch (const CalcError& e) {
            out.push_back(Val::error(e.code));
          }
        }
      return Val::array(std::move(out), rows, cols);
    }
    return scalar(deref(a), deref(b), op);
  }

  struct InArrays {
    Impl& d;
    explicit InArrays(Impl& dd) : d(dd) { ++d.arrays; }
    ~InArrays() { --d.arrays; }
  };

  // An array formula: worked out value by value, each cell of its range given the value at
  // its place (a single value fills them all); returns its first cell's value.
  Val arrayFormula(Key k, pugi::xml_node c, pugi::xml_node f, int col, int row) {
    (void)c;
    auto range = xlsxRangeOf(QString::fromUtf8(f.attribute("ref").value()));
    if (!range || range->c1 != col || range->r1 != row) range = XlsxRange{col, col, row, row};
    Val v;
    try {
      InArrays in(*this);
      v = parseAll(innerQText(f), true);
      if (v.kind == Val::Range) v = toArray(v);
    } catch (const CalcError& e) {
      v = Val::error(e.code);
    }
    if (v.kind != Val::Array) v = Val::array({v}, 1, 1);
    for (int r = range->r1; r <= range->r2; ++r)
      for (int cc = range->c1; cc <= range->c2; ++cc) {
        Val x = at(v, r - range->r1, cc - range->c1);
        if (x.kind == Val::Num && !std::isfinite(x.n)) x = Val::error(QStringLiteral("#NUM!"));
        if (x.multi()) throw XlsxNoCalc{};
        cache[keyOf(cc, r)] = x.plain();
      }
    return Val::of(cache[k]);
  }

  // ------------------------------------------------------------ the parser

  struct Parser {
    Impl& d;
    const QString& text;
    int pos = 0;
    bool refs = false;  // a cell stands for itself (a one-cell range), not for its value

    struct Nest {
      Impl& d;
      explicit Nest(Impl& dd) : d(dd) {
        if (++d.nesting > kMaxNesting) {
          --d.nesting;
          throw XlsxCalcTooDeep();
        }
      }
      ~Nest() { --d.nesting; }
    };

    void spaces() {
      while (pos < text.size() && text[pos] == QLatin1Char(' ')) ++pos;
    }
    bool eat(const char* op) {
      spaces();
      // Compared in place: each level of the grammar asks for its operators at every step.
      int n = 0;
      for (; op[n]; ++n)
        if (pos + n >= text.size() || text[pos + n].unicode() != static_cast<unsigned char>(op[n])) return false;
      pos += n;
      return true;
    }

    Val comparison() {
      Nest nest(d);
      Val left = join();
      for (;;) {
        const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        const char* op = nullptr;
        for (const char* o : ops)
          if (eat(o)) {
            op = o;
            break;
          }
        if (!op) return left;
        const Val right = join();
        left = d.binary(left, right, op);
      }
    }

    static bool compare(const Val& a, const Val& b, const char* op) {
      if (a.kind == Val::Error) throw CalcError{a.t};
      if (b.kind == Val::Error) throw CalcError{b.t};
      if (a.multi() || b.multi()) throw XlsxNoCalc{};
      const bool ta = a.kind == Val::Text || a.kind == Val::Empty;
      const bool tb = b.kind == Val::Text || b.kind == Val::Empty;
      int cmp = 0;
      if (ta && tb) {
        const QString x = textForm(a).toLower(), y = textForm(b).toLower();
        cmp = x < y ? -1 : (x > y ? 1 : 0);
      } else if (a.kind == Val::Text) {
        cmp = 1;
      } else if (b.kind == Val::Text) {
        cmp = -1;
      } else {
        const double x = number(a), y = number(b);
        cmp = x < y ? -1 : (x > y ? 1 : 0);
      }
      const std::string o = op;
      if (o == "=") return cmp == 0;
      if (o == "<>") return cmp != 0;
      if (o == "<") return cmp < 0;
      if (o == ">") return cmp > 0;
      if (o == "<=") return cmp <= 0;
      return cmp >= 0;
    }

    Val join() {
      Val left = sum();
      while (eat("&")) {
        const Val right = sum();
        left = d.binary(left, right, "&");
      }
      return left;
    }
    Val sum() {
      Val left = product();
      for (;;) {
        if (eat("+")) {
          const Val right = product();
          left = d.binary(left, right, "+");
        } else if (eat("-")) {
          const Val right = product();
          left = d.binary(left, right, "-");
        } else {
          return left;
        }
      }
    }
    Val product() {
      Val left = power();
      for (;;) {
        if (eat("*")) {
          const Val right = power();
          left = d.binary(left, right, "*");
        } else if (eat("/")) {
          const Val right = power();
          left = d.binary(left, right, "/");
        } else {
          return left;
        }
      }
    }
    Val power() {
      Val left = unary();
      while (eat("^")) {
        const Val right = unary();
        left = d.binary(left, right, "^");
      }
      return left;
    }
    Val unary() {
      Nest nest(d);
      if (eat("-")) return d.binary(Val::num(0), unary(), "neg");
      if (eat("+")) return d.binary(Val::num(0), unary(), "pos");
      return atom();
    }

    Val atom() {
      spaces();
      if (pos >= text.size()) throw XlsxNoCalc{};
      const QChar c = text[pos];
      if (c == QLatin1Char('(')) {
        ++pos;
        Val v = comparison();
        if (!eat(")")) throw XlsxNoCalc{};
        return v;
      }
      if (c == QLatin1Char('"')) {
        QString out;
        ++pos;
        for (;;) {
          if (pos >= text.size()) throw XlsxNoCalc{};
          if (text[pos] == QLatin1Char('"')) {
            if (pos + 1 < text.size() && text[pos + 1] == QLatin1Char('"')) {
              out += QLatin1Char('"');
              pos += 2;
              continue;
            }
            ++pos;
            return Val::text(out);
          }
          out += text[pos++];
        }
      }
      if (const auto m = xlsxRefAt(text, pos)) {
        const int end = pos + m->length;
        const bool call = end < text.size() && text[end] == QLatin1Char('(');
        const bool whole = m->ref && (m->ref->kind == XlsxRef::Columns || m->ref->kind == XlsxRef::Rows);
        if (!call && (m->columnPart || whole)) {
          const auto& ref = m->ref;
          if (!ref || ref->external) throw XlsxNoCalc{};
          pos = end;
          return d.reference(*ref, refs);
        }
      }
      if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < text.size() && text[pos + 1].isDigit())) {
        static const QRegularExpression num(
            QStringLiteral("\\d+(?:\\.\\d*)?(?:[eE][+-]?\\d+)?|\\.\\d+(?:[eE][+-]?\\d+)?"));
        const auto m =
            num.match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) throw XlsxNoCalc{};
        pos += static_cast<int>(m.capturedLength(0));
        return Val::num(m.captured(0).toDouble());
      }
      if ((c.isLetter() && c.unicode() < 128) || c == QLatin1Char('_')) {
        const int start = pos;
        while (pos < text.size() && ((text[pos].unicode() < 128 && text[pos].isLetterOrNumber()) ||
                                     text[pos] == QLatin1Char('_') || text[pos] == QLatin1Char('.')))
          ++pos;
        const QString name = text.mid(start, pos - start).toUpper();
        const int after = pos;
        spaces();
        if (pos >= text.size() || text[pos] != QLatin1Char('(')) {
          pos = after;
          if (name == QLatin1String("TRUE")) return Val::truth(true);
          if (name == QLatin1String("FALSE")) return Val::truth(false);
          // A defined name: worked out where it is used.
          return d.named(name, refs);
        }
        Val v = call(name);
        // A function that gives a reference (OFFSET, INDIRECT, INDEX) gives its cell's value
        // wherever a value is asked for.
        if (!refs && v.oneCell()) return d.deref(v);
        return v;
      }
      throw XlsxNoCalc{};
    }

    Val argument(const QString& arg, bool asReference = false) {
      if (arg.trimmed().isEmpty()) return {};
      Parser p{d, arg};
      p.refs = asReference;
      Val v = p.comparison();
      p.spaces();
      if (p.pos != arg.size()) throw XlsxNoCalc{};
      return v;
    }

    Val call(const QString& name) {
      Nest nest(d);
      ++pos;  // "("
      QStringList args;
      int depth = 0;
      int start = pos;
      bool closed = false;
      while (pos < text.size()) {
        const QChar ch = text[pos];
        if (ch == QLatin1Char('"')) {
          ++pos;
          while (pos < text.size() && text[pos] != QLatin1Char('"')) ++pos;
          if (pos < text.size()) ++pos;
          continue;
        }
        if (ch == QLatin1Char('(')) ++depth;
        if (ch == QLatin1Char(')')) {
          if (depth == 0) {
            args << text.mid(start, pos - start);
            ++pos;
            closed = true;
            break;
          }
          --depth;
        }
        if (ch == QLatin1Char(',') && depth == 0) {
          args << text.mid(start, pos - start);
          start = pos + 1;
        }
        ++pos;
      }
      if (!closed) throw XlsxNoCalc{};
      if (args.size() == 1 && args[0].trimmed().isEmpty()) args.clear();
      if (basic(name)) return d.apply(name, args.size(), [&](int i) { return argument(args[i]); });
      return d.more(name, args, *this);
    }
  };

  // ------------------------------------------------------------ more functions

  // The thirteen functions both the parser and the formula shapes work out.
  static bool basic(const QString& name) {
    static const char* const known[] = {"IF",    "ISNUMBER", "ISBLANK", "AND", "OR",  "NOT",    "ABS",
                                        "ROUND", "SUM",      "COUNT",   "MIN", "MAX", "AVERAGE"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return name == QLatin1String(k); });
  }

  // A number rounded to 15 significant digits, as a spreadsheet rounds before it cuts
  // (ROUNDUP(0.1+0.2,1) is 0.3).
  static double approx(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    return QString::number(x, 'g', 15).toDouble();
  }
  static double whole(const Val& v) { return std::trunc(number(v)); }

  // A criterion of SUMIF, COUNTIF and their kin: a value, or a text with a comparison in
  // front ("<>Fuel", ">=3"); texts compare in any case, "*" and "?" standing for any text
  // and any one character.
  struct Criterion {
    QString op = QStringLiteral("=");
    Val value;
    std::optional<QRegularExpression> pattern;
  };
  static Criterion criterion(const Val& given) {
    Criterion k;
    if (given.kind == Val::Error) throw CalcError{given.t};
    if (given.kind != Val::Text) {
      k.value = given.kind == Val::Empty ? Val::num(0) : given;
      return k;
    }
    QString t = given.t;
    for (const char* op : {"<>", "<=", ">=", "=", "<", ">"})
      if (t.startsWith(QLatin1String(op))) {
        k.op = QLatin1String(op);
        t = t.mid(static_cast<qsizetype>(std::strlen(op)));
        break;
      }
    double d = 0;
    if (decimalText(t, &d)) k.value = Val::num(d);
    else if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) k.value = Val::truth(true);
    else if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) k.value = Val::truth(false);
    else k.value = Val::text(t);
    if (k.value.kind == Val::Text && (k.op == QLatin1String("=") || k.op == QLatin1String("<>")) &&
        (t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('?')))) {
      QString re;
      for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('~') && i + 1 < t.size()) re += QRegularExpression::escape(QString(t[++i]));
        else if (t[i] == QLatin1Char('*')) re += QStringLiteral(".*");
        else if (t[i] == QLatin1Char('?')) re += QLatin1Char('.');
        else re += QRegularExpression::escape(QString(t[i]));
      }
      k.pattern = QRegularExpression(
          QStringLiteral("\\A(?:") + re + QStringLiteral(")\\z"),
          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }
    return k;
  }
  static bool equalTo(const Criterion& k, const Val& v) {
    const Val& w = k.value;
    if (w.kind == Val::Num) return v.kind == Val::Num && v.n == w.n;
    if (w.kind == Val::Bool) return v.kind == Val::Bool && v.b == w.b;
    // A text: an empty one is met by empty cells too.
    if (v.kind != Val::Text && !(v.kind == Val::Empty && w.t.isEmpty())) return false;
    if (k.pattern) return k.pattern->match(v.t).hasMatch();
    return v.t.compare(w.t, Qt::CaseInsensitive) == 0;
  }
  static bool meets(const Criterion& k, const Val& v) {
    if (v.kind == Val::Error) return k.op == QLatin1String("<>");  // an error differs from every value
    if (k.op == QLatin1String("=")) return equalTo(k, v);
    if (k.op == QLatin1String("<>")) return !equalTo(k, v);
    const Val& w = k.value;
    int cmp = 0;
    if (w.kind == Val::Num && v.kind == Val::Num) cmp = v.n < w.n ? -1 : (v.n > w.n ? 1 : 0);
    else if (w.kind == Val::Text && v.kind == Val::Text)
      cmp = v.t.compare(w.t, Qt::CaseInsensitive) < 0 ? -1 : (v.t.compare(w.t, Qt::CaseInsensitive) > 0 ? 1 : 0);
    else return false;
    if (k.op == QLatin1String("<")) return cmp < 0;
    if (k.op == QLatin1String(">")) return cmp > 0;
    if (k.op == QLatin1String("<=")) return cmp <= 0;
    return cmp >= 0;
  }

  // The ranges of a criteria function, of one shape, walked together: `f` gets the row and
  // column offsets of every position up to the cells their sheets hold; the positions past
  // them (all empty) are counted and returned.
  template <class F>
  long long together(const std::vector<Val>& ranges, F&& f) {
    const int rows = ranges[0].r2 - ranges[0].r1 + 1, cols = ranges[0].c2 - ranges[0].c1 + 1;
    int usedRows = 0, usedCols = 0;
    for (const Val& r : ranges) {
      if (r.r2 - r.r1 + 1 != rows || r.c2 - r.c1 + 1 != cols) throw CalcError{QStringLiteral("#VALUE!")};
      Impl& there = sheetOf(r);
      usedRows = std::max(usedRows, std::min(rows, there.maxRow - r.r1 + 1));
      usedCols = std::max(usedCols, std::min(cols, there.maxCol - r.c1 + 1));
    }
    const long long visited = static_cast<long long>(std::max(0, usedRows)) * std::max(0, usedCols);
    if (visited > 200000) throw XlsxNoCalc{};
    charge(visited * static_cast<long long>(ranges.size()));
    for (int i = 0; i < usedRows; ++i)
      for (int j = 0; j < usedCols; ++j) f(i, j);
    return static_cast<long long>(rows) * cols - visited;
  }

  // The first cell of a range and the range of the same shape there (SUMIF's sum range).
  static Val shaped(const Val& start, const Val& like) {
    return Val::range(start.c1, start.r1, start.c1 + like.c2 - like.c1, start.r1 + like.r2 - like.r1,
                      sheetOfRange(start));
  }

  // The key compared by a lookup: true when it equals v (texts in any case, with wildcards).
  static bool sameKey(const Val& key, const Val& v) {
    if (key.kind == Val::Text) {
      Criterion k;
      k.op = QStringLiteral("=");
      k.value = key;
      if (key.t.contains(QLatin1Char('*')) || key.t.contains(QLatin1Char('?')) || key.t.contains(QLatin1Char('~')))
        k = criterion(Val::text(QStringLiteral("=") + key.t));
      return v.kind == Val::Text && equalTo(k, v);
    }
    if (key.kind == Val::Num) return v.kind == Val::Num && v.n == key.n;
    if (key.kind == Val::Bool) return v.kind == Val::Bool && v.b == key.b;
    return false;
  }
  // -1, 0 or 1 comparing v to the key when both are of one kind (numbers, texts, truths).
  static std::optional<int> order(const Val& v, const Val& key) {
    if (v.kind == Val::Num && key.kind == Val::Num) return v.n < key.n ? -1 : (v.n > key.n ? 1 : 0);
    if (v.kind == Val::Text && key.kind == Val::Text) {
      const int c = v.t.compare(key.t, Qt::CaseInsensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (v.kind == Val::Bool && key.kind == Val::Bool) return v.b == key.b ? 0 : (v.b ? 1 : -1);
    return std::nullopt;
  }

  // The 0-based place of the key among n values given by `valueAt`: exactly (kind 0), or the
  // last not above it in ascending order (1) or not below it in descending order (-1), read
  // until the order is broken.
  template <class At>
  std::optional<int> find(const Val& key, int n, int kind, At&& valueAt) {
    if (key.kind == Val::Error) throw CalcError{key.t};
    if (key.kind == Val::Empty) return std::nullopt;
    charge(n);
    std::optional<int> found;
    for (int i = 0; i < n; ++i) {
      const Val v = valueAt(i);
      if (kind == 0) {
        if (sameKey(key, v)) return i;
        continue;
      }
      const auto o = order(v, key);
      if (!o) continue;
      if (*o == 0) found = i;
      else if ((kind > 0 && *o < 0) || (kind < 0 && *o > 0)) found = i;
      else break;
    }
    return found;
  }

  // The functions past the thirteen basic ones; some ask for an argument as a reference.
  template <class P>
  Val more(const QString& name, const QStringList& args, P& p) {
    const int n = static_cast<int>(args.size());
    auto arg = [&](int i) -> Val { return i < n ? p.argument(args[i]) : Val{}; };
    auto ref = [&](int i) -> Val {
      Val v = p.argument(args[i], true);
      if (v.kind != Val::Range) throw CalcError{QStringLiteral("#VALUE!")};
      return v;
    };
    auto num = [&](int i) { return number(deref(arg(i))); };
    auto text = [&](int i) { return textForm(deref(arg(i))); };
    auto needs = [&](int least, int most) {
      if (n < least || n > most) throw XlsxNoCalc{};
    };
    auto is = [&](const char* k) { return name == QLatin1String(k); };
    auto caught = [&](int i) -> std::optional<Val> {
      try {
        Val v = deref(arg(i));
        if (v.kind == Val::Error) return v;
        return std::nullopt;
      } catch (const CalcError& e) {
        return Val::error(e.code);
      }
    };

    if (is("TRUE") || is("FALSE")) {
      needs(0, 0);
      return Val::truth(is("TRUE"));
    }
    if (is("IFERROR") || is("IFNA")) {
      needs(2, 2);
      try {
        Val v = deref(arg(0));
        if (v.kind != Val::Error || (is("IFNA") && v.t != QLatin1String("#N/A"))) return v;
      } catch (const CalcError& e) {
        if (is("IFNA") && e.code != QLatin1String("#N/A")) throw;
      }
      return arg(1);
    }
    if (is("ISERROR") || is("ISNA") || is("ISERR")) {
      needs(1, 1);
      const auto e = caught(0);
      if (is("ISERROR")) return Val::truth(e.has_value());
      if (is("ISNA")) return Val::truth(e && e->t == QLatin1String("#N/A"));
      return Val::truth(e && e->t != QLatin1String("#N/A"));
    }
    if (is("ISTEXT") || is("ISNONTEXT") || is("ISLOGICAL")) {
      needs(1, 1);
      if (caught(0)) return Val::truth(is("ISNONTEXT"));
      const Val v = deref(arg(0));
      if (is("ISLOGICAL")) return Val::truth(v.kind == Val::Bool);
      return Val::truth((v.kind == Val::Text) == is("ISTEXT"));
    }
    if (is("ROUNDUP") || is("ROUNDDOWN")) {
      needs(1, 2);
      const double x = num(0), places = n > 1 ? whole(arg(1)) : 0;
      const double scale = std::pow(10.0, places);
      const double scaled = approx(std::fabs(x) * scale);
      const double r = (is("ROUNDUP") ? std::ceil(scaled) : std::floor(scaled)) / scale;
      return Val::num(x < 0 ? -r : r);
    }
    if (is("TRUNC")) {
      needs(1, 2);
      const double x = num(0), scale = std::pow(10.0, n > 1 ? whole(arg(1)) : 0);
      return Val::num(std::trunc(approx(x * scale)) / scale);
    }
    if (is("INT")) {
      needs(1, 1);
      return Val::num(std::floor(approx(num(0))));
    }
    if (is("MOD")) {
      needs(2, 2);
      const double a = num(0), b = num(1);
      if (b == 0) throw CalcError{QStringLiteral("#DIV/0!")};
      return Val::num(a - b * std::floor(approx(a / b)));
    }
    if (is("SQRT")) {
      needs(1, 1);
      const double x = num(0);
      if (x < 0) throw CalcError{QStringLiteral("#NUM!")};
      return Val::num(std::sqrt(x));
    }
    if (is("POWER")) {
      needs(2, 2);
      return Val::num(std::pow(num(0), num(1)));
    }
    if (is("PI")) {
      needs(0, 0);
      return Val::num(std::numbers::pi);
    }
    if (is("SIGN")) {
      needs(1, 1);
      const double x = num(0);
      return Val::num(x > 0 ? 1 : (x < 0 ? -1 : 0));
    }
    if (is("CEILING") || is("FLOOR")) {
      // Positive figures only: the two spreadsheets round negative ones differently.
      needs(2, 2);
      const double x = num(0), step = num(1);
      if (x < 0 || step < 0) throw XlsxNoCalc{};
      if (step == 0) return is("CEILING") ? Val::num(0) : throw CalcError{QStringLiteral("#DIV/0!")};
      const double q = approx(x / step);
      return Val::num((is("CEILING") ? std::ceil(q) : std::floor(q)) * step);
    }
    if (is("PRODUCT")) {
      double out = 1;
      for (int i = 0; i < n; ++i)
        each(arg(i), [&](const Val& x) {
          if (x.kind == Val::Error) throw CalcError{x.t};
          if (x.kind == Val::Num) out *= x.n;
        });
      return Val::num(out);
    }
    if (is("COUNTA") || is("COUNTBLANK")) {
      if (is("COUNTBLANK")) needs(1, 1);
      long long full = 0, blank = 0;
      for (int i = 0; i < n; ++i) {
        const Val v = is("COUNTBLANK") ? ref(i) : arg(i);
        blank += each(v, [&](const Val& x) {
          const bool empty = x.kind == Val::Empty || (x.kind == Val::Text && x.t.isEmpty() && is("COUNTBLANK"));
          empty ? ++blank : ++full;
        });
      }
      return Val::num(static_cast<double>(is("COUNTA") ? full : blank));
    }
    if (is("SUMIF") || is("COUNTIF") || is("AVERAGEIF")) {
      needs(2, is("COUNTIF") ? 2 : 3);
      const Val range = ref(0);
      const Criterion k = criterion(deref(arg(1)));
      const Val values = n == 3 ? shaped(ref(2), range) : range;
      double total = 0;
      long long count = 0;
      const long long past = together({range, values}, [&](int i, int j) {
        if (!meets(k, cellOf(range, range.c1 + j, range.r1 + i))) return;
        const Val v = cellOf(values, values.c1 + j, values.r1 + i);
        if (is("COUNTIF")) ++count;
        else if (v.kind == Val::Error) throw CalcError{v.t};
        else if (v.kind == Val::Num) total += v.n, ++count;
      });
      if (is("COUNTIF")) return Val::num(static_cast<double>(count + (meets(k, Val{}) ? past : 0)));
      if (is("SUMIF")) return Val::num(total);
      if (count == 0) throw CalcError{QStringLiteral("#DIV/0!")};
      return Val::num(total / static_cast<double>(count));
    }
    if (is("SUMIFS") || is("COUNTIFS") || is("AVERAGEIFS") || is("MAXIFS") || is("MINIFS")) {
      const bool counting = is("COUNTIFS");
      const int first = counting ? 0 : 1;
      if (n < first + 2 || (n - first) % 2 != 0) throw XlsxNoCalc{};
      std::vector<Val> ranges;
      std::vector<Criterion> criteria;
      for (int i = first; i < n; i += 2) {
        ranges.push_back(ref(i));
        criteria.push_back(criterion(deref(arg(i + 1))));
      }
      if (!counting) ranges.push_back(ref(0));
      double total = 0;
      std::optional<double> extreme;
      long long count = 0;
      const long long past = together(ranges, [&](int i, int j) {
        for (size_t c = 0; c < criteria.size(); ++c)
          if (!meets(criteria[c], cellOf(ranges[c], ranges[c].c1 + j, ranges[c].r1 + i))) return;
        if (counting) {
          ++count;
          return;
        }
        const Val v = cellOf(ranges.back(), ranges.back().c1 + j, ranges.back().r1 + i);
        if (v.kind == Val::Error) throw CalcError{v.t};
        if (v.kind != Val::Num) return;
        total += v.n;
        ++count;
        extreme = !extreme ? v.n : (is("MAXIFS") ? std::max(*extreme, v.n) : std::min(*extreme, v.n));
      });
      if (counting) {
        const bool emptyMeets =
            std::all_of(criteria.begin(), criteria.end(), [](const Criterion& k) { return meets(k, Val{}); });
        return Val::num(static_cast<double>(count + (emptyMeets ? past : 0)));
      }
      if (is("SUMIFS")) return Val::num(total);
      if (is("MAXIFS") || is("MINIFS")) return Val::num(extreme.value_or(0));
      if (count == 0) throw CalcError{QStringLiteral("#DIV/0!")};
      return Val::num(total / static_cast<double>(count));
    }
    if (is("VLOOKUP") || is("HLOOKUP")) {
      needs(3, 4);
      const bool vertical = is("VLOOKUP");
      const Val key = deref(arg(0));
      Val table = arg(1);
      if (table.kind != Val::Range && table.kind != Val::Array) throw CalcError{QStringLiteral("#N/A")};
      const int index = static_cast<int>(whole(arg(2)));
      const bool exact = n == 4 && !truth(deref(arg(3)));
      const int rows = table.kind == Val::Array ? table.rows : table.r2 - table.r1 + 1;
      const int cols = table.kind == Val::Array ? table.cols : table.c2 - table.c1 + 1;
      if (index < 1) throw CalcError{QStringLiteral("#VALUE!")};
      if (index > (vertical ? cols : rows)) throw CalcError{QStringLiteral("#REF!")};
      auto cell = [&](int r, int c) {
        return table.kind == Val::Array ? at(table, r, c) : cellOf(table, table.c1 + c, table.r1 + r);
      };
      int along = vertical ? rows : cols;
      if (table.kind == Val::Range) {
        Impl& there = sheetOf(table);
        along = std::min(along, vertical ? there.maxRow - table.r1 + 1 : there.maxCol - table.c1 + 1);
      }
      const auto hit =
          find(key, std::max(0, along), exact ? 0 : 1, [&](int i) { return vertical ? cell(i, 0) : cell(0, i); });
      if (!hit) throw CalcError{QStringLiteral("#N/A")};
      return vertical ? cell(*hit, index - 1) : cell(index - 1, *hit);
    }
    if (is("MATCH")) {
      needs(2, 3);
      const Val key = deref(arg(0));
      const Val list = arg(1);
      const int kind = n == 3 ? static_cast<int>(whole(arg(2))) : 1;
      if (list.kind != Val::Range && list.kind != Val::Array) throw CalcError{QStringLiteral("#N/A")};
      const Val a = list.kind == Val::Array ? list : Val{};
      const int rows = list.kind == Val::Array ? list.rows : list.r2 - list.r1 + 1;
      const int cols = list.kind == Val::Array ? list.cols : list.c2 - list.c1 + 1;
      if (rows != 1 && cols != 1) throw CalcError{QStringLiteral("#N/A")};
      int length = std::max(rows, cols);
      if (list.kind == Val::Range) {
        Impl& there = sheetOf(list);
        length = std::min(length, rows == 1 ? there.maxCol - list.c1 + 1 : there.maxRow - list.r1 + 1);
      }
      const auto hit = find(key, std::max(0, length), kind == 0 ? 0 : (kind > 0 ? 1 : -1), [&](int i) {
        if (list.kind == Val::Array) return rows == 1 ? at(a, 0, i) : at(a, i, 0);
        return rows == 1 ? cellOf(list, list.c1 + i, list.r1) : cellOf(list, list.c1, list.r1 + i);
      });
      if (!hit) throw CalcError{QStringLiteral("#N/A")};
      return Val::num(*hit + 1);
    }
    if (is("INDEX")) {
      needs(2, 3);
      const Val area = arg(1 - 1);
      int r = static_cast<int>(whole(arg(1)));
      int c = n == 3 ? static_cast<int>(whole(arg(2))) : 0;
      const int rows = area.kind == Val::Array ? area.rows : area.r2 - area.r1 + 1;
      const int cols = area.kind == Val::Array ? area.cols : area.c2 - area.c1 + 1;
      if (area.kind != Val::Range && area.kind != Val::Array) {
        if ((r == 1 || r == 0) && (c <= 1)) return area;
        throw CalcError{QStringLiteral("#REF!")};
      }
      if (n == 2 && rows == 1) std::swap(r, c);  // one row: the number picks a column
      if (n == 2 && rows != 1 && cols == 1) c = 1;
      if (r < 0 || c < 0 || r > rows || c > cols) throw CalcError{QStringLiteral("#REF!")};
      if (area.kind == Val::Array) {
        if (r == 0 || c == 0) throw XlsxNoCalc{};
        return at(area, r - 1, c - 1);
      }
      const int c1 = c == 0 ? area.c1 : area.c1 + c - 1, c2 = c == 0 ? area.c2 : c1;
      const int r1 = r == 0 ? area.r1 : area.r1 + r - 1, r2 = r == 0 ? area.r2 : r1;
      return Val::range(c1, r1, c2, r2, sheetOfRange(area));
    }
    if (is("OFFSET")) {
      needs(3, 5);
      const Val base = ref(0);
      const int dr = static_cast<int>(whole(arg(1))), dc = static_cast<int>(whole(arg(2)));
      const int height =
          n > 3 && !args[3].trimmed().isEmpty() ? static_cast<int>(whole(arg(3))) : base.r2 - base.r1 + 1;
      const int width = n > 4 && !args[4].trimmed().isEmpty() ? static_cast<int>(whole(arg(4))) : base.c2 - base.c1 + 1;
      const long long r1 = static_cast<long long>(base.r1) + dr, c1 = static_cast<long long>(base.c1) + dc;
      const long long r2 = r1 + height - 1, c2 = c1 + width - 1;
      if (height < 1 || width < 1 || r1 < 1 || c1 < 1 || r2 > kXlsxMaxRow || c2 > kXlsxMaxCol)
        throw CalcError{QStringLiteral("#REF!")};
      return Val::range(static_cast<int>(c1), static_cast<int>(r1), static_cast<int>(c2), static_cast<int>(r2),
                        sheetOfRange(base));
    }
    if (is("INDIRECT")) {
      needs(1, 2);
      if (n == 2 && !truth(deref(arg(1)))) throw XlsxNoCalc{};  // R1C1 references
      const QString target = text(0).trimmed();
      if (const auto m = xlsxRefAt(target, 0); m && m->length == target.size() && m->ref && !m->ref->external)
        return reference(*m->ref, true);
      if (names && names->count(target.toUpper())) return named(target.toUpper(), true);
      throw CalcError{QStringLiteral("#REF!")};
    }
    if (is("ROW") || is("COLUMN")) {
      needs(0, 1);
      if (n == 0) return Val::num(is("ROW") ? hereRow : hereCol);
      const Val r = ref(0);
      return Val::num(is("ROW") ? r.r1 : r.c1);
    }
    if (is("ROWS") || is("COLUMNS")) {
      needs(1, 1);
      const Val v = arg(0);
      if (v.kind == Val::Range) return Val::num(is("ROWS") ? v.r2 - v.r1 + 1 : v.c2 - v.c1 + 1);
      if (v.kind == Val::Array) return Val::num(is("ROWS") ? v.rows : v.cols);
      return Val::num(1);
    }
    if (is("CHOOSE")) {
      if (n < 2) throw XlsxNoCalc{};
      const int i = static_cast<int>(whole(arg(0)));
      if (i < 1 || i >= n) throw CalcError{QStringLiteral("#VALUE!")};
      return arg(i);
    }
    if (is("SUMPRODUCT")) {
      if (n < 1) throw XlsxNoCalc{};
      InArrays in(*this);
      std::vector<Val> lists;
      for (int i = 0; i < n; ++i) lists.push_back(toArray(arg(i)));
      for (const Val& l : lists)
        if (l.rows != lists[0].rows || l.cols != lists[0].cols) throw CalcError{QStringLiteral("#VALUE!")};
      double total = 0;
      for (size_t k = 0; k < lists[0].items->size(); ++k) {
        double product = 1;
        for (const Val& l : lists) {
          const Val& x = (*l.items)[k];
          if (x.kind == Val::Error) throw CalcError{x.t};
          product *= x.kind == Val::Num ? x.n : 0;
        }
        total += product;
      }
      return Val::num(total);
    }
    if (is("LEN")) {
      needs(1, 1);
      return Val::num(static_cast<double>(text(0).size()));
    }
    if (is("LEFT") || is("RIGHT")) {
      needs(1, 2);
      const QString t = text(0);
      const int count = n == 2 ? static_cast<int>(whole(arg(1))) : 1;
      if (count < 0) throw CalcError{QStringLiteral("#VALUE!")};
      return Val::text(is("LEFT") ? t.left(count) : t.right(count));
    }
    if (is("MID")) {
      needs(3, 3);
      const QString t = text(0);
      const int start = static_cast<int>(whole(arg(1))), count = static_cast<int>(whole(arg(2)));
      if (start < 1 || count < 0) throw CalcError{QStringLiteral("#VALUE!")};
      return Val::text(t.mid(start - 1, count));
    }
    if (is("UPPER") || is("LOWER") || is("TRIM")) {
      needs(1, 1);
      const QString t = text(0);
      if (is("UPPER")) return Val::text(t.toUpper());
      if (is("LOWER")) return Val::text(t.toLower());
      static const QRegularExpression blanks(QStringLiteral(" {2,}"));
      return Val::text(QString(t).replace(blanks, QStringLiteral(" ")).trimmed());
    }
    if (is("CONCATENATE") || is("CONCAT")) {
      QString out;
      for (int i = 0; i < n; ++i) {
        const Val v = arg(i);
        if (v.multi() && is("CONCAT")) each(v, [&](const Val& x) { out += textForm(x); });
        else out += textForm(deref(v));
      }
      return Val::text(out);
    }
    if (is("EXACT")) {
      needs(2, 2);
      return Val::truth(text(0) == text(1));
    }
    if (is("VALUE")) {
      needs(1, 1);
      const Val v = deref(arg(0));
      if (v.kind == Val::Num) return v;
      double d = 0;
      if (decimalText(textForm(v), &d)) return Val::num(d);
      throw XlsxNoCalc{};
    }
    if (is("TEXT")) {
      needs(2, 2);
      const Val v = deref(arg(0));
      const QString code = text(1);
      if (v.kind == Val::Text) return Val::text(numfmt::text(v.t, code).text);
      return Val::text(numfmt::number(number(v), code, date1904).text);
    }
    if (is("DATE")) {
      needs(3, 3);
      const int y = static_cast<int>(whole(arg(0))), m = static_cast<int>(whole(arg(1))),
                dd = static_cast<int>(whole(arg(2)));
      const int year = y < 1900 ? y + 1900 : y;
      const QDate first(year, 1, 1);
      if (!first.isValid() || year > 9999) throw CalcError{QStringLiteral("#NUM!")};
      const QDate date = first.addMonths(m - 1).addDays(dd - 1);
      const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
      const qint64 serial = base.daysTo(date);
      if (serial < (date1904 ? 0 : 61)) throw XlsxNoCalc{};  // before March 1900 the systems differ
      return Val::num(static_cast<double>(serial));
    }
    throw XlsxNoCalc{};
  }

  Val parseAll(const QString& f, bool rangeAllowed = false) {
    Parser p{*this, f};
    Val v = p.comparison();
    p.spaces();
    if (p.pos != f.size()) throw XlsxNoCalc{};
    if (v.oneCell()) return deref(v);
    if (v.kind == Val::Range && !rangeAllowed) throw XlsxNoCalc{};
    return v;
  }

  // ------------------------------------------------------------ formula shapes

  // A formula read once into a tree, to be worked out at every row that holds a copy of it.
  // Each digit run right after a letter (at most seven digits, no leading zero) is a slot:
  // the shape's key writes it counted from the formula's own row, so that a formula copied
  // down reads the same at every row. A shape is kept for its key only when every slot is
  // the row of a cell reference; any other formula is parsed afresh, as it always was.
  struct Node {
    enum Op { Num, Str, Bool, Cell, Area, Neg, Plus, Add, Sub, Mul, Div, Pow, Cat, Cmp, Call } op = Num;
    // Levels of nesting the parser enters before it works this node out.
    int nest = 0;
    int height = 1;
    int a = -1, b = -1;
    double n = 0;
    QString t;  // a text, a function's name, or the sheet a reference names
    bool sheet = false;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    bool rel1 = false, rel2 = false;  // the row counts from the formula's own row
    const char* cmp = nullptr;
    std::vector<int> args;  // -1: an empty argument
  };
  struct Shape {
    std::vector<Node> nodes;
    int root = -1;
  };
  // Formulas nested deeper than this are parsed each time: their trees are not kept.
  static constexpr int kMaxHeight = 64;
  struct NoShape {};
  std::unordered_map<std::u16string, std::unique_ptr<Shape>> shapes;

  static bool asciiLetter(char16_t u) { return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'); }
  static bool asciiDigit(char16_t u) { return u >= '0' && u <= '9'; }

  // The key of the formula at `row` (its UTF-8 text, each byte a key character, so that a
  // formula is keyed from the sheet's bytes without a QString), and where its slots stand,
  // when `marks` is given (in the units of the text read); false when the formula has no key
  // (it holds the character the key marks slots with). Both encodings agree on every ASCII
  // character and on nothing else, so they find the same slots.
  template <class Ch>
  static bool shapeKey(const Ch* f, qsizetype n, int row, std::u16string& key, std::vector<qsizetype>* marks) {
    auto unit = [&](qsizetype i) -> char16_t {
      if constexpr (sizeof(Ch) == 1) return static_cast<unsigned char>(f[i]);
      else return static_cast<char16_t>(f[i]);
    };
    // A slot of one digit writes at most ten key characters.
    key.resize(static_cast<size_t>(n) * 10 + 1);
    char16_t* out = key.data();
    for (qsizetype i = 0; i < n;) {
      const char16_t u = unit(i);
      if (u == 1) return false;
      if (asciiDigit(u) && i > 0 && asciiLetter(unit(i - 1))) {
        qsizetype j = i;
        long long v = 0;
        while (j < n && asciiDigit(unit(j))) {
          if (j - i < 8) v = v * 10 + (unit(j) - '0');
          ++j;
        }
        if (j - i <= 7 && (u != '0' || j - i == 1)) {
          if (marks) marks->push_back(i);
          *out++ = 1;
          long long rel = v - row;
          if (rel < 0) {
            *out++ = u'-';
            rel = -rel;
          }
          char16_t back[24];
          int k = 0;
          do {
            back[k++] = static_cast<char16_t>('0' + rel % 10);
            rel /= 10;
          } while (rel);
          while (k) *out++ = back[--k];
          *out++ = 1;
        } else {
          for (qsizetype x = i; x < j; ++x) *out++ = unit(x);
        }
        i = j;
        continue;
      }
      *out++ = u;
      ++i;
    }
    key.resize(static_cast<size_t>(out - key.data()));
    return true;
  }

  // Reads a formula's shape as the parser reads the formula, working nothing out; throws
  // NoShape wherever the parser would refuse the text, and for what is nested too deeply.
  struct Reader {
    struct Context {
      Shape& s;
      const std::vector<qsizetype>& marks;
      int row;
      size_t used = 0;  // slots taken as rows of references
      int depth = 0;
    };
    Context& x;
    const QString& text;
    qsizetype base;  // where text stands in the whole formula
    int pos = 0;

    struct Deep {
      Context& x;
      explicit Deep(Context& c) : x(c) {
        if (++x.depth > kMaxNesting) {
          --x.depth;
          throw NoShape{};
        }
      }
      ~Deep() { --x.depth; }
    };

    int add(Node node) {
      int h = 0;
      if (node.a >= 0) h = std::max(h, x.s.nodes[size_t(node.a)].height);
      if (node.b >= 0) h = std::max(h, x.s.nodes[size_t(node.b)].height);
      for (const int k : node.args)
        if (k >= 0) h = std::max(h, x.s.nodes[size_t(k)].height);
      node.height = h + 1;
      if (node.height > kMaxHeight) throw NoShape{};
      x.s.nodes.push_back(std::move(node));
      return static_cast<int>(x.s.nodes.size()) - 1;
    }
    int add(Node::Op op, int a, int b = -1) {
      Node node;
      node.op = op;
      node.a = a;
      node.b = b;
      return add(std::move(node));
    }
    void nested(int node) { ++x.s.nodes[size_t(node)].nest; }

    void spaces() {
      while (pos < text.size() && text[pos] == QLatin1Char(' ')) ++pos;
    }
    bool eat(const char* op) {
      spaces();
      int n = 0;
      for (; op[n]; ++n)
        if (pos + n >= text.size() || text[pos + n].unicode() != static_cast<unsigned char>(op[n])) return false;
      pos += n;
      return true;
    }

    int comparison() {
      Deep deep(x);
      int left = join();
      for (;;) {
        const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
        const char* op = nullptr;
        for (const char* o : ops)
          if (eat(o)) {
            op = o;
            break;
          }
        if (!op) {
          nested(left);
          return left;
        }
        const int right = join();
        left = add(Node::Cmp, left, right);
        x.s.nodes[size_t(left)].cmp = op;
      }
    }
    int join() {
      int left = sum();
      while (eat("&")) {
        const int right = sum();
        left = add(Node::Cat, left, right);
      }
      return left;
    }
    int sum() {
      int left = product();
      for (;;) {
        if (eat("+")) {
          const int right = product();
          left = add(Node::Add, left, right);
        } else if (eat("-")) {
          const int right = product();
          left = add(Node::Sub, left, right);
        } else {
          return left;
        }
      }
    }
    int product() {
      int left = power();
      for (;;) {
        if (eat("*")) {
          const int right = power();
          left = add(Node::Mul, left, right);
        } else if (eat("/")) {
          const int right = power();
          left = add(Node::Div, left, right);
        } else {
          return left;
        }
      }
    }
    int power() {
      int left = unary();
      while (eat("^")) {
        const int right = unary();
        left = add(Node::Pow, left, right);
      }
      return left;
    }
    int unary() {
      Deep deep(x);
      int node;
      if (eat("-")) node = add(Node::Neg, unary());
      else if (eat("+")) node = add(Node::Plus, unary());
      else node = atom();
      nested(node);
      return node;
    }

    // The row digits of a reference's corner starting at i: whether they are a slot (the row
    // then counts from the formula's row); i moves past them.
    bool rowSlot(qsizetype& i) {
      if (i < text.size() && text[i] == QLatin1Char('$')) ++i;
      while (i < text.size() && asciiLetter(text[i].unicode())) ++i;
      if (i < text.size() && text[i] == QLatin1Char('$')) ++i;
      const qsizetype start = base + i;
      while (i < text.size() && asciiDigit(text[i].unicode())) ++i;
      const bool slot = std::binary_search(x.marks.begin(), x.marks.end(), start);
      if (slot) ++x.used;
      return slot;
    }

    int atom() {
      spaces();
      if (pos >= text.size()) throw NoShape{};
      const QChar c = text[pos];
      if (c == QLatin1Char('(')) {
        ++pos;
        const int v = comparison();
        if (!eat(")")) throw NoShape{};
        return v;
      }
      if (c == QLatin1Char('"')) {
        QString out;
        ++pos;
        for (;;) {
          if (pos >= text.size()) throw NoShape{};
          if (text[pos] == QLatin1Char('"')) {
            if (pos + 1 < text.size() && text[pos + 1] == QLatin1Char('"')) {
              out += QLatin1Char('"');
              pos += 2;
              continue;
            }
            ++pos;
            Node node;
            node.op = Node::Str;
            node.t = out;
            return add(std::move(node));
          }
          out += text[pos++];
        }
      }
      if (const auto m = xlsxRefAt(text, pos)) {
        const int end = pos + m->length;
        const bool call = end < text.size() && text[end] == QLatin1Char('(');
        if (!call && m->columnPart) {
          const auto& ref = m->ref;
          if (!ref || ref->external) throw NoShape{};
          Node node;
          node.op = ref->kind == XlsxRef::Area ? Node::Area : Node::Cell;
          node.c1 = ref->c1, node.r1 = ref->r1, node.c2 = ref->c2, node.r2 = ref->r2;
          if (ref->sheet) {
            node.t = *ref->sheet;
            node.sheet = true;
          }
          qsizetype i = pos + ref->prefix.size();
          node.rel1 = rowSlot(i);
          if (node.op == Node::Area) {
            ++i;  // ":"
            node.rel2 = rowSlot(i);
          }
          if (node.rel1) node.r1 -= x.row;
          if (node.rel2) node.r2 -= x.row;
          pos = end;
          return add(std::move(node));
        }
      }
      if (c.isDigit() || (c == QLatin1Char('.') && pos + 1 < text.size() && text[pos + 1].isDigit())) {
        static const QRegularExpression num(
            QStringLiteral("\\d+(?:\\.\\d*)?(?:[eE][+-]?\\d+)?|\\.\\d+(?:[eE][+-]?\\d+)?"));
        const auto m =
            num.match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch()) throw NoShape{};
        pos += static_cast<int>(m.capturedLength(0));
        Node node;
        node.op = Node::Num;
        node.n = m.captured(0).toDouble();
        return add(std::move(node));
      }
      if ((c.isLetter() && c.unicode() < 128) || c == QLatin1Char('_')) {
        const int start = pos;
        while (pos < text.size() && ((text[pos].unicode() < 128 && text[pos].isLetterOrNumber()) ||
                                     text[pos] == QLatin1Char('_') || text[pos] == QLatin1Char('.')))
          ++pos;
        const QString name = text.mid(start, pos - start).toUpper();
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
          Node node;
          node.op = Node::Bool;
          node.n = name == QLatin1String("TRUE") ? 1 : 0;
          return add(std::move(node));
        }
        spaces();
        if (pos >= text.size() || text[pos] != QLatin1Char('(')) throw NoShape{};
        return call(name);
      }
      throw NoShape{};
    }

    int call(const QString& name) {
      Deep deep(x);
      ++pos;  // "("
      QStringList args;
      std::vector<int> starts;
      int depth = 0;
      int start = pos;
      bool closed = false;
      while (pos < text.size()) {
        const QChar ch = text[pos];
        if (ch == QLatin1Char('"')) {
          ++pos;
          while (pos < text.size() && text[pos] != QLatin1Char('"')) ++pos;
          if (pos < text.size()) ++pos;
          continue;
        }
        if (ch == QLatin1Char('(')) ++depth;
        if (ch == QLatin1Char(')')) {
          if (depth == 0) {
            args << text.mid(start, pos - start);
            starts.push_back(start);
            ++pos;
            closed = true;
            break;
          }
          --depth;
        }
        if (ch == QLatin1Char(',') && depth == 0) {
          args << text.mid(start, pos - start);
          starts.push_back(start);
          start = pos + 1;
        }
        ++pos;
      }
      if (!closed) throw NoShape{};
      if (args.size() == 1 && args[0].trimmed().isEmpty()) args.clear();
      if (!basic(name)) throw NoShape{};
      Node node;
      node.op = Node::Call;
      node.t = name;
      for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].trimmed().isEmpty()) {
          node.args.push_back(-1);
          continue;
        }
        Reader r{x, args[i], base + starts[size_t(i)]};
        const int v = r.comparison();
        r.spaces();
        if (r.pos != args[i].size()) throw NoShape{};
        node.args.push_back(v);
      }
      const int at = add(std::move(node));
      nested(at);
      return at;
    }
  };

  // Enters the node's levels of nesting one by one, as the parser enters them.
  struct Enter {
    Impl& d;
    int n = 0;
    Enter(Impl& dd, int levels) : d(dd) {
      for (; n < levels; ++n)
        if (++d.nesting > kMaxNesting) {
          d.nesting -= n + 1;
          throw XlsxCalcTooDeep();
        }
    }
    ~Enter() { d.nesting -= n; }
  };

  static bool rowInSheet(int r) { return r >= 1 && r <= kXlsxMaxRow; }

  // Works a node out at `row`, in the order the parser works the formula out.
  Val eval(const Shape& s, int at, int row) {
    const Node& node = s.nodes[size_t(at)];
    Enter enter(*this, node.nest);
    switch (node.op) {
      case Node::Num: return Val::num(node.n);
      case Node::Str: return Val::text(node.t);
      case Node::Bool: return Val::truth(node.n != 0);
      case Node::Cell: {
        const int r = node.rel1 ? row + node.r1 : node.r1;
        if (!rowInSheet(r)) throw XlsxNoCalc{};
        if (node.sheet) return across(node.t, node.c1, r);
        return value(node.c1, r);
      }
      case Node::Area: {
        Val v;
        v.kind = Val::Range;
        v.c1 = node.c1, v.c2 = node.c2;
        v.r1 = node.rel1 ? row + node.r1 : node.r1;
        v.r2 = node.rel2 ? row + node.r2 : node.r2;
        if (!rowInSheet(v.r1) || !rowInSheet(v.r2)) throw XlsxNoCalc{};
        if (node.sheet) {
          v.t = node.t;
          v.elsewhere = true;
        }
        return v;
      }
      case Node::Neg: return Val::num(-number(eval(s, node.a, row)));
      case Node::Plus: return Val::num(number(eval(s, node.a, row)));
      case Node::Add: {
        Val left = eval(s, node.a, row);
        return Val::num(number(left) + number(eval(s, node.b, row)));
      }
      case Node::Sub: {
        Val left = eval(s, node.a, row);
        return Val::num(number(left) - number(eval(s, node.b, row)));
      }
      case Node::Mul: {
        Val left = eval(s, node.a, row);
        return Val::num(number(left) * number(eval(s, node.b, row)));
      }
      case Node::Div: {
        Val left = eval(s, node.a, row);
        const double a = number(left), b = number(eval(s, node.b, row));
        if (b == 0) throw CalcError{QStringLiteral("#DIV/0!")};
        return Val::num(a / b);
      }
      case Node::Pow: {
        Val left = eval(s, node.a, row);
        return Val::num(std::pow(number(left), number(eval(s, node.b, row))));
      }
      case Node::Cat: {
        Val left = eval(s, node.a, row);
        const Val right = eval(s, node.b, row);
        return Val::text(textForm(left) + textForm(right));
      }
      case Node::Cmp: {
        Val left = eval(s, node.a, row);
        const Val right = eval(s, node.b, row);
        return Val::truth(Parser::compare(left, right, node.cmp));
      }
      case Node::Call:
        return apply(node.t, static_cast<qsizetype>(node.args.size()), [&](int i) -> Val {
          const int k = node.args[size_t(i)];
          if (k < 0) return {};
          return eval(s, k, row);
        });
    }
    throw XlsxNoCalc{};
  }

  std::u16string keyBuffer;  // reused: a key is only read before the formula is worked out

  // The formula's value, from its shape when one is kept for its key. `bytes` is the
  // formula's UTF-8 text; `text` gives it as a QString, asked for only when it is parsed.
  template <class Text>
  Val work(const char* bytes, qsizetype size, int row, Text&& text) {
    std::u16string& key = keyBuffer;
    if (!shapeKey(bytes, size, row, key, nullptr)) return parseAll(text());
    auto it = shapes.find(key);
    if (it == shapes.end()) {
      const QString f = text();
      std::u16string own = key;
      std::vector<qsizetype> marks;
      shapeKey(reinterpret_cast<const char16_t*>(f.constData()), f.size(), row, keyBuffer, &marks);
      auto shape = std::make_unique<Shape>();
      Reader::Context context{*shape, marks, row};
      try {
        Reader r{context, f, 0};
        shape->root = r.comparison();
        r.spaces();
        if (r.pos != f.size()) throw NoShape{};
      } catch (const NoShape&) {
        shape.reset();
      }
      // A slot that is no reference's row (a digit of a name or a text) would be read as
      // one at another row: the shape is not kept.
      if (shape && context.used != marks.size()) shape.reset();
      it = shapes.emplace(std::move(own), std::move(shape)).first;
      if (!it->second) return parseAll(f);
    }
    if (!it->second) return parseAll(text());
    const Shape& shape = *it->second;
    Val v = eval(shape, shape.root, row);
    if (v.kind == Val::Range) throw XlsxNoCalc{};
    return v;
  }

  // The value of the formula element f of the cell at col, row.
  Val workCell(pugi::xml_node c, pugi::xml_node f, int col, int row) {
    const bool copy = std::strcmp(f.attribute("t").value(), "shared") == 0 && !f.attribute("ref");
    pugi::xml_node only = f.first_child();
    if (!copy && only && (only.type() == pugi::node_pcdata || only.type() == pugi::node_cdata) &&
        !only.next_sibling()) {
      const char* raw = only.value();
      return work(raw, static_cast<qsizetype>(std::strlen(raw)), row, [&] { return innerQText(f); });
    }
    const QString text = *formula(c, col, row);
    const QByteArray bytes = text.toUtf8();
    return work(bytes.constData(), bytes.size(), row, [&] { return text; });
  }

  void store(pugi::xml_node c, const XlsxValue& v) {
    // Every stored result goes, in one walk over the cell's children.
    for (pugi::xml_node x = c.first_child(); x;) {
      const pugi::xml_node next = x.next_sibling();
      if (isNamed(x, "v") || isNamed(x, "is")) c.remove_child(x);
      x = next;
    }
    c.remove_attribute("t");
    QString text;
    const std::string vname = prefixOf(c) + "v";
    if (std::holds_alternative<XlsxError>(v)) {
      c.append_attribute("t") = "e";
      text = std::get<XlsxError>(v).code;
    } else if (std::holds_alternative<double>(v)) {
      const double n = std::get<double>(v);
      if (n == std::trunc(n) && (n == 0 || std::fabs(n) < 1e15)) text = QString::number(n, 'f', 0);
      else text = numtext::shortest(n);
      if (text == QLatin1String("-0")) text = QStringLiteral("0");
    } else if (std::holds_alternative<bool>(v)) {
      c.append_attribute("t") = "b";
      text = std::get<bool>(v) ? QStringLiteral("1") : QStringLiteral("0");
    } else {
      c.append_attribute("t") = "str";
      if (std::holds_alternative<QString>(v)) text = clean(std::get<QString>(v));
    }
    // A figure is ASCII: copied as it is, without a UTF-8 copy between.
    char plain[64];
    qsizetype n = 0;
    while (n < text.size() && n < 63 && text[n].unicode() < 0x80) {
      plain[n] = static_cast<char>(text[n].unicode());
      ++n;
    }
    plain[n] = 0;
    const std::string other = n == text.size() ? std::string() : text.toStdString();
    c.append_child(vname.c_str()).append_child(pugi::node_pcdata).set_value(n == text.size() ? plain : other.c_str());
  }
};

XlsxCalc::XlsxCalc(XlsxSheet& sheet, const QStringList& shared) : d_(std::make_unique<Impl>(sheet, shared)) {}
XlsxCalc::~XlsxCalc() = default;

XlsxValue XlsxCalc::valueAt(int col, int row) {
  const Key k = keyOf(col, row);
  if (const auto it = d_->cache.find(k); it != d_->cache.end()) return it->second;
  if (d_->failed.count(k)) throw XlsxNoCalc{};
  if (!d_->cells.find(k)) return XlsxEmpty{};
  return d_->top(col, row);
}

void XlsxCalc::linkSheets(std::function<XlsxCalc*(const QString&)> other) { d_->other = std::move(other); }

void XlsxCalc::setNames(std::shared_ptr<const XlsxNames> names, const QString& sheetName, bool date1904) {
  d_->names = std::move(names);
  d_->sheetName = sheetName;
  d_->date1904 = date1904;
}

const std::vector<XlsxPos>& XlsxCalc::dropped() const { return d_->droppedCells; }

int XlsxCalc::run(const std::function<bool(const QString&)>& drop) {
  int stored = 0;
  d_->droppedCells.clear();
  auto unstore = [&](pugi::xml_node c) {
    for (const char* k : {"v", "is"})
      while (pugi::xml_node x = child(c, k)) c.remove_child(x);
    c.remove_attribute("t");
  };
  for (pugi::xml_node r = d_->sheet.data.first_child(); r; r = r.next_sibling()) {
    if (!isNamed(r, "row")) continue;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (!isNamed(c, "c")) continue;
      pugi::xml_node f = child(c, "f");
      if (!f) continue;
      const auto pos = xlsxCellPos(c.attribute("r").value());
      if (!pos) continue;
      if (d_->cells.find(keyOf(pos->col, pos->row)) != c) continue;
      const std::string t = f.attribute("t").value();
      // The other cells of an array formula's range take their values from it.
      std::vector<std::pair<XlsxPos, pugi::xml_node>> spread;
      if (t == "array" || t == "dataTable") {
        const Key first = keyOf(pos->col, pos->row);
        if (const auto range = xlsxRangeOf(QString::fromUtf8(f.attribute("ref").value())))
          for (int rr = range->r1; rr <= range->r2 && (t == "array" || t == "dataTable"); ++rr)
            for (int cc = range->c1; cc <= range->c2; ++cc) {
              const Key k = keyOf(cc, rr);
              const auto owner = d_->arrayOf.find(k);
              if (k == first || owner == d_->arrayOf.end() || owner->second != first) continue;
              if (const pugi::xml_node m = d_->cells.find(k)) spread.emplace_back(XlsxPos{cc, rr}, m);
            }
      }
      try {
        const XlsxValue v = valueAt(pos->col, pos->row);
        d_->store(c, v);
        ++stored;
        for (const auto& [p, m] : spread) {
          const auto it = d_->cache.find(keyOf(p.col, p.row));
          if (it != d_->cache.end() && !child(m, "f")) d_->store(m, it->second);
        }
      } catch (const XlsxNoCalc&) {
        std::optional<QString> text;
        try {
          text = d_->formula(c, pos->col, pos->row);
        } catch (const XlsxNoCalc&) {
        }
        if (drop && (!text || drop(*text))) {
          unstore(c);
          d_->droppedCells.push_back(*pos);
          for (const auto& [p, m] : spread)
            if (!child(m, "f")) unstore(m);
        }
      }
    }
  }
  return stored;
}
