#pragma once

#include "features/kill_sheet/calculations/kill_inputs.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class AppLocalizations;

namespace killinputs {

// The marks of a sheet's invalid entries, under their fields' names: the sheet's own depths
// under `prefix` and "shoe_tvd", "shoe_md", "tvd" or "md", every other entry under the name
// `rowField` gives it (none for an empty name). A mark says what stands in for the entry
// when something does, else what is wrong with it.
void markIssues(QHash<QString, QString>& marks, const AppLocalizations& l, const QList<KillInputIssue>& issues,
                const QString& prefix, const std::function<QString(const KillInputIssue&)>& rowField);

}  // namespace killinputs
