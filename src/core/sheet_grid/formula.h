#pragma once

// The stored formula language: tokens, parse tree with a process-wide cache, and
// evaluation against a CellSource. Parsing throws FormulaError ("#ERR!", "#REF!");
// evaluation never throws, errors are values.

#include <QString>
#include <QVarLengthArray>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/sheet_grid/cell_value.h"

#include <QStringList>

// Deepest nesting of a parsed formula (parentheses, calls, operator chains).
// Deeper text is refused with "#ERR!" so that neither parsing nor evaluation can
// exhaust the stack.
inline constexpr int kMaxFormulaDepth = 200;

struct FormulaNode;

struct FormulaContext {
  CellSource* source = nullptr;
  int row = 0;
  const QString* rowKeys = nullptr;  // the evaluated formula's row keys
  int rowKeyCount = 0;
};

using Evaluated = std::variant<CellValue, CellRange>;

// An error value raised inside a function; the call node turns it into its result.
struct FnError {
  CellValue error;
};

// What a function of the table receives: its argument nodes, evaluated lazily and
// at most once each.
class FnArgs {
 public:
  FnArgs(const std::vector<std::unique_ptr<FormulaNode>>& nodes, const FormulaContext& ctx);
  int count() const { return static_cast<int>(nodes_.size()); }
  bool isMissing(int i) const;
  bool isRef(int i) const;
  // One value; CellEmpty when there is no argument i.
  CellValue scalar(int i);
  // A block; empty without argument i; an error value is raised as FnError.
  CellRange block(int i);
  const FormulaContext& context() const { return ctx_; }

 private:
  const Evaluated& _get(int i);
  const std::vector<std::unique_ptr<FormulaNode>>& nodes_;
  const FormulaContext& ctx_;
  QVarLengthArray<std::optional<Evaluated>, 4> cache_;  // most calls have few arguments: no allocation
};

using FormulaFunction = std::function<CellValue(FnArgs&)>;
// The function table, built on first use.
const std::map<QString, FormulaFunction>& kFormulaFunctions();

// A parsed formula. Parsed trees are kept in a process-wide cache keyed by the formula's
// row-independent form: the text with the row key of each stored reference taken out, so
// that a column of typed formulas ("{a@r1}+1", "{a@r2}+1", ...) shares one tree and each
// formula only binds its own row keys. A text without row keys is its own form.
class Formula {
 public:
  ~Formula();
  // Throws FormulaError with "#ERR!" or "#REF!". The same text without row keys gives the
  // same instance; texts of one form share one tree.
  static std::shared_ptr<const Formula> parse(const QString& text);
  // Never throws; the result is a single value.
  CellValue value(CellSource& source, int row) const;

  // The number of forms held (bounded: emptied wholesale past 4000).
  static int cacheSize();
  static void clearCache();

  using RowKeys = QVarLengthArray<QString, 4>;
  Formula(std::shared_ptr<const FormulaNode> root, RowKeys rowKeys = {});
  const FormulaNode& root() const { return *root_; }
  // The row keys the references name, in the order of the text.
  QStringList rowKeys() const { return QStringList(rowKeys_.begin(), rowKeys_.end()); }

 private:
  std::shared_ptr<const FormulaNode> root_;
  RowKeys rowKeys_;
};

// The parsed formula of one cell, kept with the text it was parsed from. A sheet's engine
// holds one per formula cell, so that a recalculation evaluates without parsing again; a
// changed text is parsed anew (its form usually still in the cache).
class FormulaCell {
 public:
  // The formula of `text`, parsed when the text differs from the last one; throws
  // FormulaError as Formula::parse does (a text that fails is parsed again next time).
  const Formula& of(const QString& text);

 private:
  QString _text;
  std::shared_ptr<const Formula> formula_;
};

// The order of values used by every comparison.
int compareCells(const CellValue& a, const CellValue& b);
// Power with the formula language's error rules.
CellValue powerOf(double base, double exponent);
// Stored reference parts to a CellRef; throws FormulaError("#REF!") for a bad offset.
CellRef refOfStored(const QString& column, const QString& row);
// The scalar rule: a block stands for its first value.
CellValue scalarOf(const Evaluated& e);
