#pragma once
// The derivative package (internal to the package layers): the derivative fractions \odv,
// \pdv, \mdv, \fdv, \adv and \jdv, the differentials \odif ... \adif, \slashfrac, and the
// symbolic total of mixed orders that a derivative's numerator shows.
#include "tesk_latex/macros/extensions/extensions.h"

#include <QSet>
#include <QStringList>

namespace tesk::latex::pkg {

// The settings the total of mixed orders reads.
struct OrderSort {
    bool sort = true;
    QStringList method{QStringLiteral("sign"), QStringLiteral("symbol"), QStringLiteral("abs")};
    QString numerical = QStringLiteral("auto");
    QSet<QString> reversed;
};

// The sum of the orders, like terms collected with exact fractions and sorted ("n+2",
// "2-n", "0"). A sum that leaves 64 bits is the orders joined with "+".
QString mixedOrder(const QStringList &orders, const OrderSort &settings = OrderSort());

// The 12 commands in their order. \pdv and \fdv hand the physics package's call forms back
// to the physics definitions.
const OrderedMacros &derivativeCommands();

} // namespace tesk::latex::pkg
