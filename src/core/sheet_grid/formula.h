#pragma once

// The stored formula language: tokens, parse tree with a process-wide cache, and
// evaluation against a CellSource. Parsing throws FormulaError ("#ERR!", "#REF!");
// evaluation never throws, errors are values.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/sheet_grid/cell_value.h"

// Deepest nesting of a parsed formula (parentheses, calls, operator chains).
// Deeper text is refused with "#ERR!" so that neither parsing nor evaluation can
// exhaust the stack.
inline constexpr int kMaxFormulaDepth = 200;

struct FormulaNode;

struct FormulaContext {
  CellSource* source = nullptr;
  int row = 0;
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
  int count() const { return static_cast<int>(_nodes.size()); }
  bool isMissing(int i) const;
  bool isRef(int i) const;
  // One value; CellEmpty when there is no argument i.
  CellValue scalar(int i);
  // A block; empty without argument i; an error value is raised as FnError.
  CellRange block(int i);
  const FormulaContext& context() const { return _ctx; }

 private:
  const Evaluated& _get(int i);
  const std::vector<std::unique_ptr<FormulaNode>>& _nodes;
  const FormulaContext& _ctx;
  std::vector<std::optional<Evaluated>> _cache;
};

using FormulaFunction = std::function<CellValue(FnArgs&)>;
// The function table, built on first use.
const std::map<QString, FormulaFunction>& kFormulaFunctions();

class Formula {
 public:
  ~Formula();
  // Throws FormulaError with "#ERR!" or "#REF!". The same text gives the same instance.
  static std::shared_ptr<const Formula> parse(const QString& text);
  // Never throws; the result is a single value.
  CellValue value(CellSource& source, int row) const;

  static int cacheSize();
  static void clearCache();

  explicit Formula(std::unique_ptr<FormulaNode> root);
  const FormulaNode& root() const { return *_root; }

 private:
  std::unique_ptr<FormulaNode> _root;
};

// The order of values used by every comparison.
int compareCells(const CellValue& a, const CellValue& b);
// Power with the formula language's error rules.
CellValue powerOf(double base, double exponent);
// Stored reference parts to a CellRef; throws FormulaError("#REF!") for a bad offset.
CellRef refOfStored(const QString& column, const QString& row);
// The scalar rule: a block stands for its first value.
CellValue scalarOf(const Evaluated& e);
