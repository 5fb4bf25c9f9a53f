#include "core/utils/expression.h"

#include <QLatin1StringView>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {
bool isNameStart(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool isNameChar(QChar c) { return isNameStart(c) || (c >= u'0' && c <= u'9'); }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
}  // namespace

// Precedence climbing over the text, writing the program as it goes (operands first, then
// their operator). Nesting is counted and bounded, so the recursion is too.
class ExpressionParser {
 public:
  ExpressionParser(QStringView text, Expression& out) : text_(text), out_(out) {}

  bool run(Expression::Error* error) {
    if (text_.size() > Expression::kMaxLength) return fail(0, QStringLiteral("the expression is too long"), error);
    skipSpaces();
    if (at_ >= text_.size()) return fail(0, QStringLiteral("the expression is empty"), error);
    if (!expression()) return report(error);
    skipSpaces();
    if (at_ < text_.size()) {
      // What is left after a whole expression: two operands side by side, "==", a stray ")".
      const QChar c = text_[at_];
      if (c == u')') return fail(at_, QStringLiteral("a closing bracket without its opening one"), error);
      if (isDigit(c) || c == u'.' || isNameStart(c) || c == u'(')
        return fail(at_, QStringLiteral("two values side by side without an operator"), error);
      return fail(at_, QStringLiteral("unexpected \"") + c + QStringLiteral("\""), error);
    }
    return true;
  }

 private:
  bool fail(int at, QString message, Expression::Error* error) {
    if (error) *error = {std::move(message), at};
    return false;
  }
  bool report(Expression::Error* error) {
    if (error) *error = {message_, errorAt_};
    return false;
  }
  bool stop(QString message) {
    if (message_.isEmpty()) {
      message_ = std::move(message);
      errorAt_ = static_cast<int>(at_);
    }
    return false;
  }

  void skipSpaces() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  bool peek(QChar c) {
    skipSpaces();
    return at_ < text_.size() && text_[at_] == c;
  }

  void put(Expression::Op op, std::uint32_t arg = 0) {
    out_.program_.push_back({op, arg});
    switch (op) {
      case Expression::Op::constant:
      case Expression::Op::variable: ++depth_stack_; break;
      case Expression::Op::negate:
      case Expression::Op::sqrt: break;
      default: --depth_stack_;
    }
    if (depth_stack_ > out_.stackNeeded_) out_.stackNeeded_ = depth_stack_;
  }

  bool enter() {
    if (++nesting_ > Expression::kMaxDepth) return stop(QStringLiteral("the expression is nested too deeply"));
    return true;
  }
  void leave() { --nesting_; }

  // One left-associative level: operand ((first | second) operand)*.
  bool leftChain(bool (ExpressionParser::*operand)(), char16_t first, Expression::Op firstOp, char16_t second,
                 Expression::Op secondOp) {
    if (!(this->*operand)()) return false;
    for (;;) {
      skipSpaces();
      if (at_ >= text_.size()) return true;
      const QChar c = text_[at_];
      if (c != first && c != second) return true;
      ++at_;
      if (!(this->*operand)()) return false;
      put(c == first ? firstOp : secondOp);
    }
  }

  // expression := term (("+" | "-") term)*
  bool expression() {
    return leftChain(&ExpressionParser::term, u'+', Expression::Op::add, u'-', Expression::Op::subtract);
  }

  // term := unary (("*" | "/") unary)*
  bool term() {
    return leftChain(&ExpressionParser::unary, u'*', Expression::Op::multiply, u'/', Expression::Op::divide);
  }

  // unary := ("-" | "+") unary | power
  bool unary() {
    skipSpaces();
    if (at_ < text_.size() && (text_[at_] == u'-' || text_[at_] == u'+')) {
      const bool negative = text_[at_] == u'-';
      ++at_;
      if (!enter()) return false;
      const bool ok = unary();
      leave();
      if (!ok) return false;
      if (negative) put(Expression::Op::negate);
      return true;
    }
    return power();
  }

  // power := primary ("^" unary)?
  bool power() {
    if (!primary()) return false;
    if (!peek(u'^')) return true;
    ++at_;
    if (!enter()) return false;
    const bool ok = unary();
    leave();
    if (!ok) return false;
    put(Expression::Op::power);
    return true;
  }

  // "(" expression ")", at the opening bracket.
  bool bracketed() {
    ++at_;
    if (!enter()) return false;
    const bool ok = expression();
    leave();
    if (!ok) return false;
    if (!peek(u')')) return stop(QStringLiteral("a bracket is not closed"));
    ++at_;
    return true;
  }

  bool primary() {
    skipSpaces();
    if (at_ >= text_.size()) return stop(QStringLiteral("a value is missing at the end"));
    const QChar c = text_[at_];
    if (c == u'(') return bracketed();
    if (isDigit(c) || c == u'.') return number();
    if (isNameStart(c)) return name();
    if (c == u')') return stop(QStringLiteral("a value is missing before \")\""));
    return stop(QStringLiteral("a value is missing before \"") + c + QStringLiteral("\""));
  }

  bool number() {
    const qsizetype start = at_;
    while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    if (at_ < text_.size() && text_[at_] == u'.') {
      ++at_;
      while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
    }
    if (at_ - start == 1 && text_[start] == u'.') return stop(QStringLiteral("a point is not a number"));
    if (at_ < text_.size() && (text_[at_] == u'e' || text_[at_] == u'E')) {
      qsizetype e = at_ + 1;
      if (e < text_.size() && (text_[e] == u'+' || text_[e] == u'-')) ++e;
      if (e < text_.size() && isDigit(text_[e])) {
        at_ = e;
        while (at_ < text_.size() && isDigit(text_[at_])) ++at_;
      }
    }
    // strtod on the ASCII digits: the C locale's point, any length, underflow to 0 or a
    // subnormal, overflow to infinity (which the caller judges like any result).
    std::string digits;
    digits.reserve(static_cast<size_t>(at_ - start));
    for (qsizetype i = start; i < at_; ++i) digits.push_back(static_cast<char>(text_[i].unicode()));
    const double v = std::strtod(digits.c_str(), nullptr);
    out_.constants_.push_back(v);
    put(Expression::Op::constant, static_cast<std::uint32_t>(out_.constants_.size() - 1));
    return true;
  }

  bool name() {
    const qsizetype start = at_;
    while (at_ < text_.size() && isNameChar(text_[at_])) ++at_;
    const QStringView word = text_.sliced(start, at_ - start);
    if (peek(u'(')) {
      if (word != QLatin1StringView("sqrt")) {
        at_ = start;
        return stop(QStringLiteral("unknown function \"") + word.toString() + QStringLiteral("\""));
      }
      if (!bracketed()) return false;
      put(Expression::Op::sqrt);
      return true;
    }
    qsizetype slot = -1;
    for (qsizetype i = 0; i < out_.variables_.size(); ++i)
      if (out_.variables_[i] == word) {
        slot = i;
        break;
      }
    if (slot < 0) {
      out_.variables_.append(word.toString());
      slot = out_.variables_.size() - 1;
    }
    put(Expression::Op::variable, static_cast<std::uint32_t>(slot));
    return true;
  }

  QStringView text_;
  Expression& out_;
  qsizetype at_ = 0;
  int nesting_ = 0;
  int depth_stack_ = 0;
  QString message_;
  int errorAt_ = 0;
};

std::optional<Expression> Expression::parse(QStringView text, Error* error) {
  Expression e;
  ExpressionParser parser(text, e);
  if (!parser.run(error)) return std::nullopt;
  return e;
}

std::optional<double> Expression::evaluate(std::span<const double> values) const {
  if (values.size() != static_cast<size_t>(variables_.size())) return std::nullopt;
  // Most formulas need a handful of places; a long sum written out may need more.
  std::array<double, 32> small;
  std::vector<double> large;
  double* stack = small.data();
  if (stackNeeded_ > static_cast<int>(small.size())) {
    large.resize(static_cast<size_t>(stackNeeded_));
    stack = large.data();
  }
  int top = 0;
  for (const Step& s : program_) {
    switch (s.op) {
      case Op::constant: stack[top++] = constants_[s.arg]; break;
      case Op::variable: stack[top++] = values[s.arg]; break;
      case Op::negate: stack[top - 1] = -stack[top - 1]; break;
      case Op::sqrt: stack[top - 1] = std::sqrt(stack[top - 1]); break;
      case Op::add:
        --top;
        stack[top - 1] += stack[top];
        break;
      case Op::subtract:
        --top;
        stack[top - 1] -= stack[top];
        break;
      case Op::multiply:
        --top;
        stack[top - 1] *= stack[top];
        break;
      case Op::divide:
        --top;
        stack[top - 1] /= stack[top];
        break;
      case Op::power:
        --top;
        stack[top - 1] = std::pow(stack[top - 1], stack[top]);
        break;
    }
  }
  return top == 1 ? std::optional<double>(stack[0]) : std::nullopt;
}

std::optional<double> Expression::evaluate(const QHash<QString, double>& scope, Error* error) const {
  std::array<double, 16> small;
  std::vector<double> large;
  double* values = small.data();
  if (variables_.size() > static_cast<qsizetype>(small.size())) {
    large.resize(static_cast<size_t>(variables_.size()));
    values = large.data();
  }
  for (qsizetype i = 0; i < variables_.size(); ++i) {
    auto it = scope.constFind(variables_[i]);
    if (it == scope.constEnd()) {
      if (error) *error = {QStringLiteral("\"") + variables_[i] + QStringLiteral("\" has no value"), 0};
      return std::nullopt;
    }
    values[i] = *it;
  }
  return evaluate(std::span<const double>(values, static_cast<size_t>(variables_.size())));
}
