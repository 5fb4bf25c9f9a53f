#include "core/sheet_grid/formula_parts.h"

#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_node.h"

#include <vector>

FormulaForeignParts foreignPartsOf(const Formula& formula) {
  FormulaForeignParts out;
  // A list of nodes still to see rather than recursion: a file's formula may nest deeply.
  std::vector<const FormulaNode*> todo{&formula.root()};
  while (!todo.empty()) {
    const FormulaNode* n = todo.back();
    todo.pop_back();
    if (n->kind == FormulaNode::Kind::Call && !n->fn) out.unknownCall = true;
    if (n->kind == FormulaNode::Kind::Lit && n->value.kind() == CellKind::CellError) out.errorLiteral = true;
    for (const auto& k : n->kids) todo.push_back(k.get());
  }
  return out;
}
