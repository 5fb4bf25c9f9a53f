/*
 * Parses small formulas and checks the two flags that foreignPartsOf sets for a tree: a call to a
 * function the program does not know, and an error typed as a literal, wherever either one is
 * nested.
 */
#include "core/sheet_grid/formula.h"
#include "core/sheet_grid/formula_parts.h"

#include <gtest/gtest.h>

TEST(FormulaForeignParts, FoundAnywhereInTheTree) {
  const struct {
    const char* text;
    bool unknownCall;
    bool errorLiteral;
  } cases[] = {
      {"=SUM(1,2)*3", false, false},
      {"=1/0", false, false},  // an error it computes is no typed error
      {"=WEBSERVICE(\"x\")", true, false},
      {"=#N/A", false, true},
      {"=SUM(1,IF(1,2,FOO(#NULL!)))", true, true},  // deep inside a known call
  };
  for (const auto& c : cases) {
    const FormulaForeignParts got = foreignPartsOf(*Formula::parse(QString::fromUtf8(c.text)));
    EXPECT_EQ(got.unknownCall, c.unknownCall) << c.text;
    EXPECT_EQ(got.errorLiteral, c.errorLiteral) << c.text;
  }
}
