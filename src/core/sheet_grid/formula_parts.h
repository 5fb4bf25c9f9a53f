#pragma once

// What a parsed formula holds that a file written for another program may bring in.

class Formula;

struct FormulaForeignParts {
  bool unknownCall = false;   // a call of a function the app's table does not hold
  bool errorLiteral = false;  // a typed error value such as #N/A
};

FormulaForeignParts foreignPartsOf(const Formula& formula);
