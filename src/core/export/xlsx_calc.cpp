#include "core/export/xlsx_calc.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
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
  std::unordered_map<Key, pugi::xml_node> cells;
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
        pugi::xml_node f = child(c, "f");
        if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && f.attribute("ref"))
          masters[f.attribute("si").value()] = Master{innerQText(f), pos->col, pos->row};
      }
    }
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
    if (failed.count(k)) throw XlsxNoCalc{};
    const auto c = cells.find(k);
    if (c == cells.end()) return {};
    if (!child(c->second, "f")) {
      const Val v = literal(c->second);
      cache[k] = v.plain();
      return v;
    }
    if (inProgress.count(k)) throw XlsxNoCalc{};
    if (cellDepth >= kStackCells) throw Defer{k};
    return compute(k, col, row);
  }

  // Works a formula cell out; caches its value, or marks it as failed.
  Val compute(Key k, int col, int row) {
    const auto c = cells.find(k);
    if (c == cells.end()) return {};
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
      const auto f = formula(c->second, col, row);
      if (!f) {
        const Val v = literal(c->second);
        cache[k] = v.plain();
        return v;
      }
      Val v = parseAll(*f);
      if (v.kind == Val::Range || (v.kind == Val::Num && !std::isfinite(v.n))) throw XlsxNoCalc{};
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
        if (eat("+")) left = Val::num(number(left) + number(product()));
        else if (eat("-")) left = Val::num(number(left) - number(product()));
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
        if (pos >= text.size() || text[pos] != QLatin1Char('(')) throw XlsxNoCalc{};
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
      const auto n = args.size();
      auto plain = [&](int i) {
        Val v = argument(args[i]);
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
        for (int i = 0; i < n; ++i) {
          const Val v = argument(args[i]);
          if (v.kind == Val::Range) {
            const int c1 = std::min(v.c1, v.c2), c2 = std::max(v.c1, v.c2);
            const int r1 = std::min(v.r1, v.r2), r2 = std::max(v.r1, v.r2);
            if (static_cast<long long>(c2 - c1 + 1) * (r2 - r1 + 1) > 200000) throw XlsxNoCalc{};
            for (int r = r1; r <= r2; ++r)
              for (int c = c1; c <= c2; ++c) {
                const Val x = v.elsewhere ? d.across(v.t, c, r) : d.value(c, r);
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
        double total = 0;
        for (double x : nums) total += x;
        if (name == QLatin1String("AVERAGE")) {
          if (nums.empty()) throw XlsxNoCalc{};
          return Val::num(total / static_cast<double>(nums.size()));
        }
        return Val::num(total);
      }
      throw XlsxNoCalc{};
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

  void store(pugi::xml_node c, const XlsxValue& v) {
    for (const char* k : {"v", "is"})
      while (pugi::xml_node x = child(c, k)) c.remove_child(x);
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
    c.append_child(vname.c_str()).append_child(pugi::node_pcdata).set_value(text.toStdString().c_str());
  }
};

XlsxCalc::XlsxCalc(XlsxSheet& sheet, const QStringList& shared) : d_(std::make_unique<Impl>(sheet, shared)) {}
XlsxCalc::~XlsxCalc() = default;

XlsxValue XlsxCalc::valueAt(int col, int row) {
  const Key k = keyOf(col, row);
  if (const auto it = d_->cache.find(k); it != d_->cache.end()) return it->second;
  if (d_->failed.count(k)) throw XlsxNoCalc{};
  if (d_->cells.find(k) == d_->cells.end()) return XlsxEmpty{};
  return d_->top(col, row);
}

void XlsxCalc::linkSheets(std::function<XlsxCalc*(const QString&)> other) { d_->other = std::move(other); }

int XlsxCalc::run(const std::function<bool(const QString&)>& drop) {
  int stored = 0;
  for (pugi::xml_node r = d_->sheet.data.first_child(); r; r = r.next_sibling()) {
    if (!isNamed(r, "row")) continue;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (!isNamed(c, "c")) continue;
      pugi::xml_node f = child(c, "f");
      if (!f) continue;
      const std::string t = f.attribute("t").value();
      if (t == "array" || t == "dataTable") continue;
      const auto pos = xlsxCellPos(c.attribute("r").value());
      if (!pos) continue;
      if (d_->cells[keyOf(pos->col, pos->row)] != c) continue;
      try {
        const XlsxValue v = valueAt(pos->col, pos->row);
        d_->store(c, v);
        ++stored;
      } catch (const XlsxNoCalc&) {
        std::optional<QString> text;
        try {
          text = d_->formula(c, pos->col, pos->row);
        } catch (const XlsxNoCalc&) {
        }
        if (drop && (!text || drop(*text))) {
          for (const char* k : {"v", "is"})
            while (pugi::xml_node x = child(c, k)) c.remove_child(x);
          c.remove_attribute("t");
        }
      }
    }
  }
  return stored;
}
