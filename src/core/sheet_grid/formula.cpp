#include "core/sheet_grid/formula.h"

#include <QHash>
#include <cmath>

#include "core/sheet_grid/formula_node.h"
#include "core/utils/decimal_value.h"

namespace {

const QString kErr = QStringLiteral("#ERR!");
const QString kRef = QStringLiteral("#REF!");

enum class TokKind { Number, Text, Ref, Name, Op, Error };

struct Tok {
  TokKind kind;
  QString text;
  CellRef ref;
};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

const char* const kErrorLiterals[] = {"DIV/0!", "VALUE!", "REF!", "NAME?", "NUM!", "N/A", "NULL!"};

std::vector<Tok> tokenize(const QString& s) {
  std::vector<Tok> out;
  const int n = s.size();
  int i = 0;
  while (i < n) {
    const QChar c = s[i];
    if (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QLatin1Char('\r')) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('"')) {
      QString text;
      int j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == QLatin1Char('"')) {
          if (j + 1 < n && s[j + 1] == QLatin1Char('"')) {
            text += QLatin1Char('"');
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        text += s[j++];
      }
      if (!closed) throw FormulaError(kErr);
      out.push_back({TokKind::Text, text, {}});
      i = j;
      continue;
    }
    if (c == QLatin1Char('{')) {
      int j = i + 1;
      while (j < n && s[j] != QLatin1Char('@') && s[j] != QLatin1Char('}')) ++j;
      if (j > i + 1 && j < n && s[j] == QLatin1Char('@')) {
        const int rowStart = j + 1;
        int k = rowStart;
        while (k < n && s[k] != QLatin1Char('}')) ++k;
        if (k > rowStart && k < n) {
          out.push_back({TokKind::Ref, {}, refOfStored(s.mid(i + 1, j - i - 1), s.mid(rowStart, k - rowStart))});
          i = k + 1;
          continue;
        }
      }
      throw FormulaError(kErr);
    }
    if (c == QLatin1Char('#')) {
      bool matched = false;
      for (const char* lit : kErrorLiterals) {
        const QLatin1String l(lit);
        if (QStringView(s).mid(i + 1).startsWith(l)) {
          out.push_back({TokKind::Error, QLatin1Char('#') + l, {}});
          i += 1 + l.size();
          matched = true;
          break;
        }
      }
      if (!matched) throw FormulaError(kErr);
      continue;
    }
    if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(s[i + 1]))) {
      int j = i;
      while (j < n && isDigit(s[j])) ++j;
      if (j < n && s[j] == QLatin1Char('.')) {
        ++j;
        while (j < n && isDigit(s[j])) ++j;
      }
      if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        if (k < n && isDigit(s[k])) {
          while (k < n && isDigit(s[k])) ++k;
          j = k;
        }
      }
      out.push_back({TokKind::Number, s.mid(i, j - i), {}});
      i = j;
      continue;
    }
    if (isLetter(c) || c == QLatin1Char('_')) {
      int j = i + 1;
      while (j < n && (isLetter(s[j]) || isDigit(s[j]) || s[j] == QLatin1Char('_') || s[j] == QLatin1Char('.'))) ++j;
      out.push_back({TokKind::Name, s.mid(i, j - i), {}});
      i = j;
      continue;
    }
    if (i + 1 < n) {
      const QString two = s.mid(i, 2);
      if (two == QLatin1String(">=") || two == QLatin1String("<=") || two == QLatin1String("<>")) {
        out.push_back({TokKind::Op, two, {}});
        i += 2;
        continue;
      }
    }
    if (QStringLiteral("+-*/^()=<>,:&%").contains(c)) {
      out.push_back({TokKind::Op, QString(c), {}});
      ++i;
      continue;
    }
    if (c == QLatin1Char(';')) {
      out.push_back({TokKind::Op, QStringLiteral(","), {}});
      ++i;
      continue;
    }
    throw FormulaError(kErr);
  }
  return out;
}

using NodeP = std::unique_ptr<FormulaNode>;

class Parser {
 public:
  explicit Parser(std::vector<Tok> toks) : t_(std::move(toks)) {}

  NodeP parseAll() {
    NodeP n = comparison();
    if (p_ != t_.size()) throw FormulaError(kErr);
    return n;
  }

 private:
  // Bounds recursion of the parser itself; deep trees are refused separately.
  struct Guard {
    explicit Guard(int& d) : d(d) {
      if (++d > kMaxFormulaDepth * 4 + 8) throw FormulaError(kErr);
    }
    ~Guard() { --d; }
    int& d;
  };

  const Tok* peek() const { return p_ < t_.size() ? &t_[p_] : nullptr; }
  bool isOp(const char* op) const {
    const Tok* t = peek();
    return t && t->kind == TokKind::Op && t->text == QLatin1String(op);
  }
  bool isOpAny(std::initializer_list<const char*> ops) const {
    for (const char* o : ops)
      if (isOp(o)) return true;
    return false;
  }

  static NodeP make(FormulaNode::Kind k) {
    auto n = std::make_unique<FormulaNode>();
    n->kind = k;
    return n;
  }
  static NodeP finish(NodeP n) {
    int d = 0;
    for (const auto& k : n->kids) d = std::max(d, k->depth);
    n->depth = d + 1;
    if (n->depth > kMaxFormulaDepth) throw FormulaError(kErr);
    return n;
  }
  static NodeP binary(const QString& op, NodeP l, NodeP r) {
    NodeP n = make(FormulaNode::Kind::Binary);
    n->op = op;
    n->code = op == QLatin1String("<>")   ? 'n'
              : op == QLatin1String("<=") ? 'l'
              : op == QLatin1String(">=") ? 'g'
                                          : static_cast<char>(op[0].unicode());
    // Evaluation walks a left operand that is itself an operator in a loop (see evaluate),
    // so only the right operand, or a left one of another kind, goes one level deeper.
    const int left = l->kind == FormulaNode::Kind::Binary ? l->depth : l->depth + 1;
    n->depth = std::max(left, r->depth + 1);
    if (n->depth > kMaxFormulaDepth) throw FormulaError(kErr);
    n->kids.push_back(std::move(l));
    n->kids.push_back(std::move(r));
    return n;
  }

  NodeP comparison() {
    Guard g(depth_);
    NodeP l = concat();
    while (isOpAny({"=", "<>", "<", ">", "<=", ">="})) {
      const QString op = t_[p_++].text;
      l = binary(op, std::move(l), concat());
    }
    return l;
  }
  NodeP concat() {
    NodeP l = additive();
    while (isOp("&")) {
      ++p_;
      l = binary(QStringLiteral("&"), std::move(l), additive());
    }
    return l;
  }
  NodeP additive() {
    NodeP l = multiplicative();
    while (isOpAny({"+", "-"})) {
      const QString op = t_[p_++].text;
      l = binary(op, std::move(l), multiplicative());
    }
    return l;
  }
  NodeP multiplicative() {
    NodeP l = power();
    while (isOpAny({"*", "/"})) {
      const QString op = t_[p_++].text;
      l = binary(op, std::move(l), power());
    }
    return l;
  }
  NodeP power() {
    Guard g(depth_);
    NodeP base = prefix();
    if (isOp("^")) {
      ++p_;
      return binary(QStringLiteral("^"), std::move(base), power());
    }
    return base;
  }
  NodeP prefix() {
    Guard g(depth_);
    if (isOp("+")) {
      ++p_;
      return prefix();
    }
    if (isOp("-")) {
      ++p_;
      NodeP n = make(FormulaNode::Kind::Unary);
      n->op = QStringLiteral("-");
      n->code = '-';
      n->kids.push_back(prefix());
      return finish(std::move(n));
    }
    return postfix();
  }
  NodeP postfix() {
    NodeP n = primary();
    while (isOp("%")) {
      ++p_;
      NodeP u = make(FormulaNode::Kind::Unary);
      u->op = QStringLiteral("%");
      u->code = '%';
      u->kids.push_back(std::move(n));
      n = finish(std::move(u));
    }
    return n;
  }
  NodeP primary() {
    const Tok* t = peek();
    if (!t) throw FormulaError(kErr);
    switch (t->kind) {
      case TokKind::Number: {
        ++p_;
        NodeP n = make(FormulaNode::Kind::Lit);
        // A literal below the range of a double reads as the nearest one (0 or a
        // subnormal); only one beyond the range is an infinity, which evaluation turns
        // into "#NUM!".
        n->value = CellValue::rawNumber(decimalValue(t->text.toStdString()));
        return n;
      }
      case TokKind::Text: {
        ++p_;
        NodeP n = make(FormulaNode::Kind::Lit);
        n->value = CellValue::text(t->text);
        return n;
      }
      case TokKind::Error: {
        ++p_;
        NodeP n = make(FormulaNode::Kind::Lit);
        n->value = CellValue::error(t->text);
        return n;
      }
      case TokKind::Ref: {
        ++p_;
        const CellRef first = t->ref;
        if (isOp(":")) {
          ++p_;
          const Tok* second = peek();
          if (!second || second->kind != TokKind::Ref) throw FormulaError(kRef);
          ++p_;
          NodeP n = make(FormulaNode::Kind::Range);
          n->ref = first;
          n->ref2 = second->ref;
          n->slot = slotOf(first);
          n->slot2 = slotOf(second->ref);
          return n;
        }
        NodeP n = make(first.wholeColumn || first.wholeRow ? FormulaNode::Kind::Range : FormulaNode::Kind::Ref);
        n->ref = first;
        n->ref2 = first;
        n->slot = n->slot2 = slotOf(first);
        return n;
      }
      case TokKind::Name: {
        ++p_;
        const QString name = t->text.toUpper();
        if (!isOp("(")) {
          NodeP n = make(FormulaNode::Kind::Lit);
          if (name == QLatin1String("TRUE")) n->value = CellValue::boolean(true);
          else if (name == QLatin1String("FALSE")) n->value = CellValue::boolean(false);
          else n->value = CellValue::error(QStringLiteral("#NAME?"));
          return n;
        }
        ++p_;
        Guard g(depth_);
        NodeP call = make(FormulaNode::Kind::Call);
        call->op = name;
        if (auto it = kFormulaFunctions().find(name); it != kFormulaFunctions().end()) call->fn = &it->second;
        if (isOp(")")) {
          ++p_;
          return finish(std::move(call));
        }
        for (;;) {
          if (isOp(",") || isOp(")")) call->kids.push_back(make(FormulaNode::Kind::Missing));
          else call->kids.push_back(comparison());
          if (isOp(",")) {
            ++p_;
            continue;
          }
          if (isOp(")")) {
            ++p_;
            break;
          }
          throw FormulaError(kErr);
        }
        return finish(std::move(call));
      }
      case TokKind::Op:
        if (t->text == QLatin1String("(")) {
          ++p_;
          Guard g(depth_);
          NodeP inner = comparison();
          if (!isOp(")")) throw FormulaError(kErr);
          ++p_;
          // Parentheses leave no node but still count toward the nesting bound.
          if (inner->depth + 1 > kMaxFormulaDepth) throw FormulaError(kErr);
          inner->depth += 1;
          return inner;
        }
        break;
    }
    throw FormulaError(kErr);
  }

  // Row keys are numbered in the order of the text, as rowIndependentForm collects them.
  int slotOf(const CellRef& r) { return r.rowKey ? slots_++ : -1; }

  std::vector<Tok> t_;
  size_t p_ = 0;
  int depth_ = 0;
  int slots_ = 0;
};

QHash<QString, std::shared_ptr<const Formula>>& cache() {
  static QHash<QString, std::shared_ptr<const Formula>> c;
  return c;
}

// What a row key becomes in the row-independent form. Any character would do: the form
// is read by the same rules as the text, so it has its references where the text has
// them, and two texts of one form differ only in the keys.
constexpr char16_t kKeyMark = u'\x01';

// The text with the row key of every stored reference replaced by kKeyMark, and the keys
// in the order of the text. False when the text names no row key (it is its own form)
// or has a reference the tokenizer refuses. Text literals are skipped as the tokenizer
// skips them, so a "{a@b}" inside quotes stays as it is.
bool rowIndependentForm(const QString& text, QString& form, Formula::RowKeys& keys) {
  const QChar* s = text.constData();
  const qsizetype n = text.size();
  qsizetype copied = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i].unicode();
    if (c == u'"') {
      for (++i; i < n; ++i) {
        if (s[i] != QLatin1Char('"')) continue;
        if (i + 1 < n && s[i + 1] == QLatin1Char('"')) ++i;
        else break;
      }
      continue;
    }
    if (c != u'{') continue;
    qsizetype at = i + 1;
    while (at < n && s[at] != QLatin1Char('@') && s[at] != QLatin1Char('}')) ++at;
    if (at == i + 1 || at >= n || s[at] != QLatin1Char('@')) return false;
    qsizetype end = at + 1;
    while (end < n && s[end] != QLatin1Char('}')) ++end;
    if (end == at + 1 || end >= n) return false;
    const QChar first = s[at + 1];
    const bool isKey =
        !(end == at + 2 && first == QLatin1Char('*')) && first != QLatin1Char('+') && first != QLatin1Char('-');
    if (isKey) {
      form.append(QStringView(s + copied, at + 1 - copied));
      form.append(QChar(kKeyMark));
      // The references of a row mostly name one row: such keys share one text.
      const QStringView key(s + at + 1, end - at - 1);
      if (!keys.isEmpty() && keys.last() == key) keys.append(keys.last());
      else keys.append(key.toString());
      copied = end;
    }
    i = end;
  }
  if (keys.isEmpty()) return false;
  form.append(QStringView(s + copied, n - copied));
  return true;
}

// Parses a text (a form, or a text that is its own form) and keeps it in the cache.
std::shared_ptr<const Formula> parseAndKeep(const QString& text) {
  QString body = text.trimmed();
  if (body.startsWith(QLatin1Char('='))) body.remove(0, 1);
  std::unique_ptr<FormulaNode> root;
  if (body.trimmed().isEmpty()) {
    root = std::make_unique<FormulaNode>();
  } else {
    Parser p(tokenize(body));
    root = p.parseAll();
  }
  auto f = std::make_shared<const Formula>(std::shared_ptr<const FormulaNode>(std::move(root)));
  auto& c = cache();
  if (c.size() > 4000) c.clear();
  c.insert(text, f);
  return f;
}

CellValue evalScalar(const FormulaNode& n, const FormulaContext& ctx) { return scalarOf(n.evaluate(ctx)); }

// A reference of the shared tree with the evaluated formula's own row key; made only for
// a reference that names a row key.
const CellRef& bound(const CellRef& ref, int slot, const FormulaContext& ctx, std::optional<CellRef>& scratch) {
  if (slot < 0 || slot >= ctx.rowKeyCount) return ref;
  return scratch.emplace(CellRef{ref.column, ctx.rowKeys[slot], std::nullopt, ref.wholeColumn, ref.wholeRow});
}

}  // namespace

CellValue scalarOf(const Evaluated& e) {
  if (const auto* v = std::get_if<CellValue>(&e)) return *v;
  return std::get<CellRange>(e).first();
}

Formula::Formula(std::shared_ptr<const FormulaNode> root, RowKeys rowKeys)
    : root_(std::move(root)), rowKeys_(std::move(rowKeys)) {}
Formula::~Formula() = default;

std::shared_ptr<const Formula> Formula::parse(const QString& text) {
  auto& c = cache();
  // One buffer for the forms of every parse: a form is copied only when it is new.
  static QString form;
  form.resize(0);
  Formula::RowKeys keys;
  if (!rowIndependentForm(text, form, keys)) {
    if (auto it = c.constFind(text); it != c.constEnd()) return it.value();
    return parseAndKeep(text);
  }
  std::shared_ptr<const Formula> shape;
  if (auto it = c.constFind(form); it != c.constEnd()) shape = it.value();
  else shape = parseAndKeep(form);
  return std::make_shared<const Formula>(shape->root_, std::move(keys));
}

const Formula& FormulaCell::of(const QString& text) {
  // The engine passes the cell's own stored text: the same data means the same text.
  const bool same =
      formula_ && ((text.constData() == _text.constData() && text.size() == _text.size()) || text == _text);
  if (!same) {
    formula_.reset();
    formula_ = Formula::parse(text);
    _text = text;
  }
  return *formula_;
}

int Formula::cacheSize() { return static_cast<int>(cache().size()); }
void Formula::clearCache() { cache().clear(); }

CellValue Formula::value(CellSource& source, int row) const {
  FormulaContext ctx{&source, row, rowKeys_.constData(), static_cast<int>(rowKeys_.size())};
  CellValue v = scalarOf(root_->evaluate(ctx));
  if (v.isNumber() && !std::isfinite(v.numberValue())) return CellValue::error(QStringLiteral("#NUM!"));
  return v;
}

int compareCells(const CellValue& a0, const CellValue& b0) {
  CellValue a = a0, b = b0;
  if (a.isEmpty() && b.isEmpty()) return 0;
  if (a.isEmpty()) a = b.isText() ? CellValue::text({}) : CellValue::rawNumber(0);
  if (b.isEmpty()) b = a.isText() ? CellValue::text({}) : CellValue::rawNumber(0);
  auto rank = [](const CellValue& v) {
    switch (v.kind()) {
      case CellKind::CellNumber: return 0;
      case CellKind::CellText: return 1;
      case CellKind::CellBool: return 2;
      default: return 3;
    }
  };
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (a.kind()) {
    case CellKind::CellNumber: {
      const double x = a.numberValue(), y = b.numberValue();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case CellKind::CellText: {
      const int c = QString::compare(a.textValue().toLower(), b.textValue().toLower(), Qt::CaseSensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case CellKind::CellBool: return a.boolValue() == b.boolValue() ? 0 : (a.boolValue() ? 1 : -1);
    default: return 0;
  }
}

CellValue powerOf(double base, double exponent) {
  if (base == 0 && exponent == 0) return CellValue::error(QStringLiteral("#NUM!"));
  if (base == 0 && exponent < 0) return CellValue::error(QStringLiteral("#DIV/0!"));
  if (base < 0 && exponent != std::trunc(exponent)) return CellValue::error(QStringLiteral("#NUM!"));
  return CellValue::number(std::pow(base, exponent));
}

CellRef refOfStored(const QString& column, const QString& row) {
  CellRef r;
  r.column = column;
  if (row == QLatin1String("*")) {
    r.wholeColumn = true;
    return r;
  }
  if (row.startsWith(QLatin1Char('+')) || row.startsWith(QLatin1Char('-'))) {
    bool ok = false;
    const QString digits = row.mid(1);
    for (QChar c : digits)
      if (!isDigit(c)) throw FormulaError(kRef);
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok || v > 1'000'000'000LL) throw FormulaError(kRef);
    r.rowOffset = static_cast<int>(row.startsWith(QLatin1Char('-')) ? -v : v);
    r.wholeRow = column == QLatin1String("*");
    return r;
  }
  r.rowKey = row;
  r.wholeRow = column == QLatin1String("*");
  return r;
}

// ---- evaluation ----

FnArgs::FnArgs(const std::vector<std::unique_ptr<FormulaNode>>& nodes, const FormulaContext& ctx)
    : nodes_(nodes), ctx_(ctx), cache_(static_cast<qsizetype>(nodes.size())) {}

bool FnArgs::isMissing(int i) const { return i >= 0 && i < count() && nodes_[i]->kind == FormulaNode::Kind::Missing; }
bool FnArgs::isRef(int i) const {
  return i >= 0 && i < count() &&
         (nodes_[i]->kind == FormulaNode::Kind::Ref || nodes_[i]->kind == FormulaNode::Kind::Range);
}

const Evaluated& FnArgs::_get(int i) {
  auto& slot = cache_[i];
  if (!slot) slot = nodes_[static_cast<size_t>(i)]->evaluate(ctx_);
  return *slot;
}

CellValue FnArgs::scalar(int i) {
  if (i < 0 || i >= count()) return {};
  return scalarOf(_get(i));
}

CellRange FnArgs::block(int i) {
  if (i < 0 || i >= count()) return {};
  const Evaluated& e = _get(i);
  if (const auto* r = std::get_if<CellRange>(&e)) return *r;
  const CellValue& v = std::get<CellValue>(e);
  if (v.isError()) throw FnError{v};
  return CellRange::single(v);
}

namespace {
CellValue applyBinary(char code, const CellValue& l, const CellValue& r);
}  // namespace

Evaluated FormulaNode::evaluate(const FormulaContext& ctx) const {
  switch (kind) {
    case Kind::Lit: return value;
    case Kind::Missing: return CellValue();
    case Kind::Ref:
      try {
        if (!ctx.source) return CellValue::error(kRef);
        std::optional<CellRef> scratch;
        return ctx.source->cell(bound(ref, slot, ctx, scratch), ctx.row);
      } catch (const FormulaError& e) {
        return CellValue::error(e.code());
      }
    case Kind::Range:
      try {
        if (!ctx.source) return CellValue::error(kRef);
        std::optional<CellRef> from, to;
        return ctx.source->block(bound(ref, slot, ctx, from), bound(ref2, slot2, ctx, to), ctx.row);
      } catch (const FormulaError& e) {
        return CellValue::error(e.code());
      }
    case Kind::Unary: {
      const CellValue v = evalScalar(*kids[0], ctx);
      if (v.isError()) return v;
      const auto n = v.asNumber();
      if (!n) return CellValue::error(QStringLiteral("#VALUE!"));
      return CellValue::number(code == '%' ? *n / 100 : -*n);
    }
    case Kind::Binary: {
      // The operators of a left-leaning run ("1+2+3+...") from the innermost out, so
      // that its length never reaches the call stack. Order of evaluation is kept:
      // the leftmost operand first, then each right operand in turn.
      if (kids[0]->kind != Kind::Binary) {
        const CellValue l = evalScalar(*kids[0], ctx);
        return applyBinary(code, l, evalScalar(*kids[1], ctx));
      }
      std::vector<const FormulaNode*> run{this};
      while (run.back()->kids[0]->kind == Kind::Binary) run.push_back(run.back()->kids[0].get());
      CellValue acc = evalScalar(*run.back()->kids[0], ctx);
      for (auto it = run.rbegin(); it != run.rend(); ++it) {
        const CellValue r = evalScalar(*(*it)->kids[1], ctx);
        acc = applyBinary((*it)->code, acc, r);
      }
      return acc;
    }
    case Kind::Call: {
      if (!fn) return CellValue::error(QStringLiteral("#NAME?"));
      FnArgs args(kids, ctx);
      try {
        return (*fn)(args);
      } catch (const FnError& e) {
        return e.error;
      }
    }
  }
  return CellValue();
}

FormulaNode::~FormulaNode() {
  std::vector<std::unique_ptr<FormulaNode>> pending;
  for (auto& k : kids) pending.push_back(std::move(k));
  while (!pending.empty()) {
    std::unique_ptr<FormulaNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& k : n->kids) pending.push_back(std::move(k));
    n->kids.clear();
  }
}

namespace {

CellValue applyBinary(char code, const CellValue& l, const CellValue& r) {
  if (l.isError()) return l;
  if (r.isError()) return r;
  switch (code) {
    case '&': return CellValue::text(l.asText() + r.asText());
    case '=': return CellValue::boolean(compareCells(l, r) == 0);
    case 'n': return CellValue::boolean(compareCells(l, r) != 0);
    case '<': return CellValue::boolean(compareCells(l, r) < 0);
    case '>': return CellValue::boolean(compareCells(l, r) > 0);
    case 'l': return CellValue::boolean(compareCells(l, r) <= 0);
    case 'g': return CellValue::boolean(compareCells(l, r) >= 0);
    default: break;
  }
  const auto a = l.asNumber();
  const auto b = r.asNumber();
  if (!a || !b) return CellValue::error(QStringLiteral("#VALUE!"));
  switch (code) {
    case '+': return CellValue::number(*a + *b);
    case '-': return CellValue::number(*a - *b);
    case '*': return CellValue::number(*a * *b);
    case '/':
      if (*b == 0) return CellValue::error(QStringLiteral("#DIV/0!"));
      return CellValue::number(*a / *b);
    default: return powerOf(*a, *b);
  }
}

}  // namespace
