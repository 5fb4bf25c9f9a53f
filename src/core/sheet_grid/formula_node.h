#pragma once

// The parse tree of a formula; private to the formula engine and its function table.

#include <memory>
#include <vector>

#include "core/sheet_grid/formula.h"

struct FormulaNode {
  enum class Kind { Lit, Ref, Range, Unary, Binary, Call, Missing };
  Kind kind = Kind::Lit;
  CellValue value;    // Lit
  CellRef ref, ref2;  // Ref; Range from/to
  // The positions of ref's and ref2's row keys among the formula's row keys (-1: the
  // reference names no row key). The tree is shared by every text of the same form; each
  // formula binds its own keys (Formula::rowKeys).
  int slot = -1, slot2 = -1;
  QString op;     // Unary, Binary; the upper-case name of a Call
  char code = 0;  // the operator as one character: '+', '&', '=', 'n' for "<>", 'l' "<=", 'g' ">="
  const FormulaFunction* fn = nullptr;             // a Call's table entry, resolved once when parsed
  std::vector<std::unique_ptr<FormulaNode>> kids;  // operands or arguments
  // How deep evaluation recurses below this node. A run of operators on the left
  // ("1+2+3+...") is walked in a loop, so it adds no depth however long it is.
  int depth = 1;

  FormulaNode() = default;
  FormulaNode(const FormulaNode&) = delete;
  FormulaNode& operator=(const FormulaNode&) = delete;
  // Frees the tree without recursion: a long run of operators is a long chain of nodes.
  ~FormulaNode();

  Evaluated evaluate(const FormulaContext& ctx) const;
};
