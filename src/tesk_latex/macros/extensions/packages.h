#pragma once
// The package macro table of the fallback layer (internal to the package layers): the
// commands of amsmath, mathtools, nccmath, commath, interval, tensor, empheq, diffcoeff
// and the colour, arrow and environment definers, and the handlers the table and the
// fallback layer share.
#include "tesk_latex/macros/extensions/extensions.h"

#include <QHash>
#include <QString>
#include <optional>

namespace tesk::latex::pkg {

// The 227 commands in their order.
const OrderedMacros &packageMacros();

// diffcoeff: the coefficient command of a family (f, fp, s, sp, c, cp), the differential
// (\dl), the Jacobian (\jacob) and the definer of families and variants (\difdef).
MacroPtr diffcoeffCommand(const QString &family);
MacroPtr diffcoeffDifferential();
MacroPtr diffcoeffJacobian();
MacroPtr difdefCommand();
// The settings one call of a family resolves (for tests).
QHash<QString, QString> diffcoeffKeys(MacroExpander &x, const std::optional<QString> &variant, const QString &family);

// commath: a delimiter pair sized by an optional level (-1 automatic, 0 none, 1-4 \big..),
// and the evaluation bar.
MacroPtr commathSized(const QString &open, const QString &close, bool bang);
MacroPtr commathEval();

// Definers whose state lives in the macro table (colours, scanning commands, extensible
// arrows, user environments and the cases and gathered definers).
MacroPtr colorDefiner(bool provide, bool let);
MacroPtr mleftCommand();
MacroPtr mleftrightCommand();
MacroPtr mleftrightRestoreCommand();
MacroPtr eqnoCommand();
MacroPtr toggleCommand();
MacroPtr newExtArrowCommand();
MacroPtr newCasesCommand();
MacroPtr newGatheredCommand();

// Without leading and trailing space tokens.
TokenList trimmedTokens(const TokenList &tokens);

} // namespace tesk::latex::pkg
