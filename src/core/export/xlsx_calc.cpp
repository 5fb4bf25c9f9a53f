#include "core/export/xlsx_calc.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

struct Val {
  enum Kind { Empty, Num, Text, Bool, Range } kind = Empty;
  double n = 0;
  QString t;
  bool b = false;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  bool elsewhere = false;  // a range on another sheet, named in t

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
  static Val of(const XlsxValue& v) {
    if (std::holds_alternative<double>(v)) return num(std::get<double>(v));
    if (std::holds_alternative<QString>(v)) return text(std::get<QString>(v));
    if (std::holds_alternative<bool>(v)) return truth(std::get<bool>(v));
    return {};
  }
  XlsxValue plain() const {
    switch (kind) {
      case Num: return n;
      case Text: return t;
      case Bool: return b;
      default: return XlsxEmpty{};
    }
  }
};

double roundAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

// Whether two figures of opposite signs cancel to within the last bits of the smaller: their
// sum is then rounding left over from how each was worked out, and spreadsheets show 0.
bool cancels(double a, double b) {
  return ((a < 0 && b > 0) || (a > 0 && b < 0)) && std::fabs(a + b) < std::min(std::fabs(a), std::fabs(b)) * 0x1p-48;
}

// a + b as spreadsheets add: 0.1 + 0.2 - 0.3 is 0, not 5.6e-17.
double added(double a, double b) { return cancels(a, b) ? 0 : a + b; }

// A total of many figures as spreadsheets add them (measured against LibreOffice): the
// rounding of each addition is kept aside and added back at the end, so that 100.1, 200.2,
// 300.3 and 19.1 come to 619.7 and not 619.6999999999999; zeros are passed over; and the
// last figure is held back, so that a total whose last figure cancels what came before to
// within rounding is 0.
class Total {
 public:
  void add(double x) {
    if (x == 0) return;
    if (held_) fold(last_);
    last_ = x;
    held_ = true;
  }
  double value() const {
    if (!held_) return sum_ + error_;
    if (cancels(sum_ + error_, last_)) return 0;
    Total t = *this;
    t.fold(last_);
    return t.sum_ + t.error_;
  }

 private:
  void fold(double x) {
    const double t = sum_ + x;
    error_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }
  double sum_ = 0, error_ = 0, last_ = 0;
  bool held_ = false;
};

bool decimalText(const QString& t, double* out) {
  static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
  if (!re.match(t).hasMatch()) return false;
  bool ok = false;
  *out = xlsxNumber(t.trimmed(), &ok);
  return ok;
}

double number(const Val& v) {
  switch (v.kind) {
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
    case Val::Empty: return {};
    case Val::Num: return numberForm(v.n);
    case Val::Bool: return v.b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Val::Text: return v.t;
    default: throw XlsxNoCalc{};
  }
}

bool truth(const Val& v) {
  switch (v.kind) {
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
  std::function<bool(int, int)> unchanged;
  std::unordered_set<Key> fromStored;  // cells read as their trusted stored results
  int cycles = 0;                      // cells met again while they were being worked out

  // Whether the cell holds a formula the edit does not reach, with a stored result: that
  // result is still right, read as it is and kept byte for byte, whoever worked it out (its
  // last digits are the spreadsheet's, not ours).
  bool keeps(int col, int row, pugi::xml_node c) const { return unchanged && holdsResult(c) && unchanged(col, row); }
  // An empty v is no result (writers that work nothing out write one), but for a text.
  static bool holdsResult(pugi::xml_node c) {
    if (child(c, "is")) return true;
    const pugi::xml_node v = child(c, "v");
    return v && (*v.child_value() || std::strcmp(c.attribute("t").value(), "str") == 0);
  }
  // The stored result of such a cell; an error value there cannot be worked out from.
  Val kept(Key k, pugi::xml_node c) {
    Val out;
    try {
      out = literal(c);
    } catch (const XlsxNoCalc&) {
      failed.insert(k);
      throw;
    }
    cache[k] = out.plain();
    fromStored.insert(k);
    return out;
  }

  // A cell that cannot be worked out here, read as its stored result where that is trusted:
  // cached, so that it is read so everywhere.
  bool storedResult(Key k, int col, int row, Val& out) {
    if (!unchanged || !unchanged(col, row)) return false;
    const pugi::xml_node c = cells.find(k);
    if (!c || !holdsResult(c)) return false;
    try {
      out = literal(c);
    } catch (const XlsxNoCalc&) {  // an error value
      return false;
    }
    cache[k] = out.plain();
    fromStored.insert(k);
    return true;
  }

  // The value of a cell on another sheet; a chain too deep to follow there is given up.
  // The chain goes on there from the cells and nesting already on the stack here, so that
  // its bounds hold for the whole chain, over every sheet it crosses, not for each sheet.
  Val across(const QString& sheet, int col, int row) {
    XlsxCalc* calc = other ? other(sheet) : nullptr;
    if (!calc) throw XlsxNoCalc{};
    Impl& there = *calc->d_;
    if (&there == this) return value(col, row);
    // A cycle met there is a cycle of the chain here too.
    struct Carry {
      Impl& there;
      Impl& here;
      const int depth, nest, cycles;
      Carry(Impl& t, Impl& h) : there(t), here(h), depth(t.cellDepth), nest(t.nesting), cycles(t.cycles) {
        there.cellDepth = here.cellDepth;
        there.nesting = here.nesting;
      }
      ~Carry() {
        there.cellDepth = depth;
        there.nesting = nest;
        here.cycles += there.cycles - cycles;
      }
    } carry(there, *this);
    try {
      return there.value(col, row);
    } catch (const Defer&) {
      throw XlsxNoCalc{};
    }
  }

  // Array formulas and data tables are not worked out here, nor are the other cells of the
  // ranges their results fill: the first cells, and the cells of ranges up to kArrayKeys
  // cells in all, are in `failed` from the start; larger ranges are looked through, and past
  // kBigArrays of them they are taken together as the one range that holds them all.
  std::vector<XlsxRange> bigArrays;
  static constexpr long long kArrayKeys = 1000000;
  static constexpr size_t kBigArrays = 64;
  std::vector<XlsxPos> droppedCells;

  bool inBigArray(int col, int row) const {
    for (const XlsxRange& a : bigArrays)
      if (col >= a.c1 && col <= a.c2 && row >= a.r1 && row <= a.r2) return true;
    return false;
  }

  // A formula cell of type array or dataTable: its range is the "ref" when that starts at the
  // cell itself, else the cell alone.
  void addArray(pugi::xml_node f, int col, int row, long long& keys) {
    failed.insert(keyOf(col, row));
    const auto a = xlsxRangeOf(QString::fromUtf8(f.attribute("ref").value()));
    if (!a || a->c1 != col || a->r1 != row) return;
    const long long size = static_cast<long long>(a->c2 - a->c1 + 1) * (a->r2 - a->r1 + 1);
    if (size <= 1) return;
    if (keys + size > kArrayKeys) {
      bigArrays.push_back(*a);
      if (bigArrays.size() > kBigArrays) {
        XlsxRange all = bigArrays[0];
        for (const XlsxRange& b : bigArrays)
          all = {std::min(all.c1, b.c1), std::max(all.c2, b.c2), std::min(all.r1, b.r1), std::max(all.r2, b.r2)};
        bigArrays = {all};
      }
      return;
    }
    keys += size;
    for (int r = a->r1; r <= a->r2; ++r)
      for (int c = a->c1; c <= a->c2; ++c) failed.insert(keyOf(c, r));
  }

  Impl(XlsxSheet& s, const QStringList& strings) : sheet(s), shared(strings) {
    long long arrayKeys = 0;
    for (pugi::xml_node r = s.data.first_child(); r; r = r.next_sibling()) {
      if (!isNamed(r, "row")) continue;
      for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!isNamed(c, "c")) continue;
        const auto pos = xlsxCellPos(c.attribute("r").value());
        if (!pos) continue;
        cells.emplace(keyOf(pos->col, pos->row), c);
        pugi::xml_node f = child(c, "f");
        if (!f) continue;
        const char* t = f.attribute("t").value();
        if (std::strcmp(t, "shared") == 0 && f.attribute("ref"))
          masters[f.attribute("si").value()] = Master{innerQText(f), pos->col, pos->row};
        if (std::strcmp(t, "array") == 0 || std::strcmp(t, "dataTable") == 0)
          addArray(f, pos->col, pos->row, arrayKeys);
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
    if (!std::strcmp(t, "e")) throw XlsxNoCalc{};
    bool ok = false;
    const double d = xlsxNumber(v, &ok);
    return ok && vn ? Val::num(d) : Val{};
  }

  // The value of a cell met inside a formula.
  Val value(int col, int row) {
    const Key k = keyOf(col, row);
    if (const auto it = cache.find(k); it != cache.end()) return Val::of(it->second);
    if (failed.count(k) || (!bigArrays.empty() && inBigArray(col, row))) {
      Val v;
      if (storedResult(k, col, row, v)) return v;
      throw XlsxNoCalc{};
    }
    const pugi::xml_node c = cells.find(k);
    if (!c) return {};
    if (!child(c, "f")) {
      const Val v = literal(c);
      cache[k] = v.plain();
      return v;
    }
    if (keeps(col, row, c)) return kept(k, c);
    if (inProgress.count(k)) {
      ++cycles;
      throw XlsxNoCalc{};
    }
    if (cellDepth >= kStackCells) throw Defer{k};
    return compute(k, col, row);
  }

  // Defined names that stand for one fixed cell or range of a named sheet, as what they
  // stand for; none for any other name.
  std::function<std::optional<QString>(const QString&)> definition;
  std::unordered_map<QString, std::optional<XlsxRef>> plainNames;

  // The value of a name met in a formula: worked out as the reference it stands for.
  Val named(const QString& name) {
    auto it = plainNames.find(name);
    if (it == plainNames.end()) {
      std::optional<XlsxRef> plain;
      if (const std::optional<QString> text = definition ? definition(name) : std::nullopt) {
        QString t = text->trimmed();
        if (t.startsWith(QLatin1Char('='))) t.remove(0, 1);
        const auto m = xlsxRefAt(t, 0);
        if (m && m->length == t.size() && m->columnPart && m->ref && !m->ref->external && m->ref->sheet) {
          const XlsxRef& ref = *m->ref;
          if ((ref.kind == XlsxRef::Cell && ref.ac1 && ref.ar1) ||
              (ref.kind == XlsxRef::Area && ref.ac1 && ref.ar1 && ref.ac2 && ref.ar2))
            plain = ref;
        }
      }
      it = plainNames.emplace(name, plain).first;
    }
    if (!it->second) throw XlsxNoCalc{};
    const XlsxRef& ref = *it->second;
    if (ref.kind == XlsxRef::Cell) return across(*ref.sheet, ref.c1, ref.r1);
    Val r;
    r.kind = Val::Range;
    r.c1 = ref.c1, r.r1 = ref.r1, r.c2 = ref.c2, r.r2 = ref.r2;
    r.t = *ref.sheet;
    r.elsewhere = true;
    return r;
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
    const int cyclesBefore = cycles;
    try {
      const pugi::xml_node f = child(c, "f");
      if (!f) {
        const Val v = literal(c);
        cache[k] = v.plain();
        return v;
      }
      Val v = workCell(c, f, col, row);
      if (v.kind == Val::Range || (v.kind == Val::Num && !std::isfinite(v.n))) throw XlsxNoCalc{};
      cache[k] = v.plain();
      return v;
    } catch (const XlsxNoCalc&) {
      // A formula fails the same way wherever it is met: only cells that read themselves,
      // or read what cannot be worked out, fail. A trusted stored result stands in, unless
      // the cell is part of a cycle, whose results hang on the order they were worked in.
      Val v;
      if (cycles == cyclesBefore && storedResult(k, col, row, v)) return v;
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
      if (v.kind == Val::Range) throw XlsxNoCalc{};
      return v;
    };
    if (name == QLatin1String("IF")) {
      if (n < 2 || n > 3) throw XlsxNoCalc{};
      if (truth(plain(0))) return plain(1);
      return n == 3 ? plain(2) : Val::truth(false);
    }
    if (name == QLatin1String("ISNUMBER") || name == QLatin1String("ISBLANK")) {
      if (n != 1) throw XlsxNoCalc{};
      const Val v = plain(0);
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
      std::vector<double> nums;
      std::vector<size_t> starts;  // where each argument's numbers begin
      for (int i = 0; i < n; ++i) {
        starts.push_back(nums.size());
        const Val v = argument(i);
        if (v.kind == Val::Range) {
          const int c1 = std::min(v.c1, v.c2), c2 = std::max(v.c1, v.c2);
          const int r1 = std::min(v.r1, v.r2), r2 = std::max(v.r1, v.r2);
          if (static_cast<long long>(c2 - c1 + 1) * (r2 - r1 + 1) > 200000) throw XlsxNoCalc{};
          for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
              const Val x = v.elsewhere ? across(v.t, c, r) : value(c, r);
              if (x.kind == Val::Num) nums.push_back(x.n);
            }
        } else if (v.kind == Val::Num) {
          nums.push_back(v.n);
        }
      }
      if (name == QLatin1String("COUNT")) return Val::num(static_cast<double>(nums.size()));
      if (name == QLatin1String("MIN") || name == QLatin1String("MAX")) {
        if (nums.empty()) return Val::num(0);
        double m = nums[0];
        for (double x : nums) m = name == QLatin1String("MIN") ? std::min(m, x) : std::max(m, x);
        return Val::num(m);
      }
      // The arguments are added from the last to the first, each range's cells in order,
      // as LibreOffice adds them.
      Total sum;
      for (size_t i = starts.size(); i-- > 0;)
        for (size_t k = starts[i], end = i + 1 < starts.size() ? starts[i + 1] : nums.size(); k < end; ++k)
          sum.add(nums[k]);
      const double total = sum.value();
      if (name == QLatin1String("AVERAGE")) {
        if (nums.empty()) throw XlsxNoCalc{};
        return Val::num(total / static_cast<double>(nums.size()));
      }
      return Val::num(total);
    }
    throw XlsxNoCalc{};
  }

  // ------------------------------------------------------------ the parser

  struct Parser {
    Impl& d;
    const QString& text;
    int pos = 0;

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
        left = Val::truth(compare(left, right, op));
      }
    }

    static bool compare(const Val& a, const Val& b, const char* op) {
      if (a.kind == Val::Range || b.kind == Val::Range) throw XlsxNoCalc{};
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
        left = Val::text(textForm(left) + textForm(right));
      }
      return left;
    }
    Val sum() {
      Val left = product();
      for (;;) {
        if (eat("+")) left = Val::num(added(number(left), number(product())));
        else if (eat("-")) left = Val::num(added(number(left), -number(product())));
        else return left;
      }
    }
    Val product() {
      Val left = power();
      for (;;) {
        if (eat("*")) {
          left = Val::num(number(left) * number(power()));
        } else if (eat("/")) {
          const double a = number(left), b = number(power());
          if (b == 0) throw XlsxNoCalc{};
          left = Val::num(a / b);
        } else {
          return left;
        }
      }
    }
    Val power() {
      Val left = unary();
      while (eat("^")) left = Val::num(std::pow(number(left), number(unary())));
      return left;
    }
    Val unary() {
      Nest nest(d);
      if (eat("-")) return Val::num(-number(unary()));
      if (eat("+")) return Val::num(number(unary()));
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
        if (!call && m->columnPart) {
          // A reference to another workbook is not followed; one that names a sheet is
          // worked out by that sheet's calculator (linkSheets).
          const auto& ref = m->ref;
          if (!ref || ref->external) throw XlsxNoCalc{};
          pos = end;
          if (ref->kind == XlsxRef::Area) {
            Val r;
            r.kind = Val::Range;
            r.c1 = ref->c1, r.r1 = ref->r1, r.c2 = ref->c2, r.r2 = ref->r2;
            if (ref->sheet) {
              r.t = *ref->sheet;
              r.elsewhere = true;
            }
            return r;
          }
          if (ref->sheet) return d.across(*ref->sheet, ref->c1, ref->r1);
          return d.value(ref->c1, ref->r1);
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
        if (name == QLatin1String("TRUE")) return Val::truth(true);
        if (name == QLatin1String("FALSE")) return Val::truth(false);
        spaces();
        if (pos >= text.size() || text[pos] != QLatin1Char('(')) return d.named(name);
        return call(name);
      }
      throw XlsxNoCalc{};
    }

    Val argument(const QString& arg) {
      if (arg.trimmed().isEmpty()) return {};
      Parser p{d, arg};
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
      return d.apply(name, args.size(), [&](int i) { return argument(args[i]); });
    }
  };

  Val parseAll(const QString& f) {
    Parser p{*this, f};
    Val v = p.comparison();
    p.spaces();
    if (p.pos != f.size()) throw XlsxNoCalc{};
    if (v.kind == Val::Range) throw XlsxNoCalc{};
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
      static const char* const known[] = {"IF",    "ISNUMBER", "ISBLANK", "AND", "OR",  "NOT",    "ABS",
                                          "ROUND", "SUM",      "COUNT",   "MIN", "MAX", "AVERAGE"};
      if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return name == QLatin1String(k); }))
        throw NoShape{};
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
        return Val::num(added(number(left), number(eval(s, node.b, row))));
      }
      case Node::Sub: {
        Val left = eval(s, node.a, row);
        return Val::num(added(number(left), -number(eval(s, node.b, row))));
      }
      case Node::Mul: {
        Val left = eval(s, node.a, row);
        return Val::num(number(left) * number(eval(s, node.b, row)));
      }
      case Node::Div: {
        Val left = eval(s, node.a, row);
        const double a = number(left), b = number(eval(s, node.b, row));
        if (b == 0) throw XlsxNoCalc{};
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
    if (std::holds_alternative<double>(v)) {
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
  if (d_->failed.count(k) || (!d_->bigArrays.empty() && d_->inBigArray(col, row))) {
    Val v;
    if (d_->storedResult(k, col, row, v)) return v.plain();
    throw XlsxNoCalc{};
  }
  const pugi::xml_node c = d_->cells.find(k);
  if (!c) return XlsxEmpty{};
  if (child(c, "f") && d_->keeps(col, row, c)) return d_->kept(k, c).plain();
  return d_->top(col, row);
}

void XlsxCalc::defineNames(std::function<std::optional<QString>(const QString& name)> definition) {
  d_->definition = std::move(definition);
  d_->plainNames.clear();
}

void XlsxCalc::linkSheets(std::function<XlsxCalc*(const QString&)> other) { d_->other = std::move(other); }

void XlsxCalc::trustStored(std::function<bool(int, int)> unchanged) { d_->unchanged = std::move(unchanged); }

const std::vector<XlsxPos>& XlsxCalc::dropped() const { return d_->droppedCells; }

int XlsxCalc::run(const std::function<bool(const XlsxPos&)>& drop) {
  int stored = 0;
  d_->droppedCells.clear();
  auto unstore = [](pugi::xml_node c) {
    for (const char* k : {"v", "is"})
      while (pugi::xml_node x = child(c, k)) c.remove_child(x);
    c.remove_attribute("t");
  };
  std::vector<XlsxRange> droppedArrays;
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
      const bool array = t == "array" || t == "dataTable";
      // A formula the edit does not reach keeps its stored result as it is.
      if (d_->keeps(pos->col, pos->row, c)) continue;
      if (!array) {
        try {
          const XlsxValue v = valueAt(pos->col, pos->row);
          if (d_->fromStored.count(keyOf(pos->col, pos->row))) continue;  // kept as it is
          d_->store(c, v);
          ++stored;
          continue;
        } catch (const XlsxNoCalc&) {
        } catch (const XlsxCalcTooDeep&) {
          // Without `drop` this ends the sheet's calculation. With it, the sheet's other
          // formulas are still worked out, or lose their results: ending here would leave
          // them all with figures from before the edit.
          if (!drop) throw;
        } catch (const XlsxRefused&) {  // a shared formula that cannot be moved to this cell
          if (!drop) throw;
        }
      }
      if (!drop || !drop(*pos)) continue;
      unstore(c);
      d_->droppedCells.push_back(*pos);
      if (array)
        if (const auto a = xlsxRangeOf(QString::fromUtf8(f.attribute("ref").value()));
            a && a->c1 == pos->col && a->r1 == pos->row && (a->c2 > a->c1 || a->r2 > a->r1))
          droppedArrays.push_back(*a);
    }
  }
  // The other cells of a dropped array formula's range hold its results: they go with it.
  if (!droppedArrays.empty())
    for (pugi::xml_node r = d_->sheet.data.first_child(); r; r = r.next_sibling()) {
      if (!isNamed(r, "row")) continue;
      for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!isNamed(c, "c") || child(c, "f")) continue;
        const auto pos = xlsxCellPos(c.attribute("r").value());
        if (!pos) continue;
        for (const XlsxRange& a : droppedArrays)
          if (pos->col >= a.c1 && pos->col <= a.c2 && pos->row >= a.r1 && pos->row <= a.r2) {
            unstore(c);
            break;
          }
      }
    }
  return stored;
}
