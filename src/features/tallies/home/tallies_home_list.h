#pragma once

// What the tallies home shows of the saved list: the kind filter and search, the counts
// of the filter chips, the grouping by well, and which editor drafts still hold work that
// differs from the saved tally of the same name.

#include "features/tallies/services/tally_library.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace talliesHome {

// The kinds in the order every list of the home uses.
const QList<TallyKind>& kindOrder();

// The search field is offered from four saved tallies on (all of them, not the filtered).
inline bool showsSearch(qsizetype savedCount) { return savedCount > 3; }

// The saved list in its order, kept when the kind matches (none: all) and the trimmed,
// lower-cased query is part of the lower-cased name, well or rig.
QList<SavedTally> filtered(const QList<SavedTally>& saved, std::optional<TallyKind> kind, const QString& query);

// The number of saved tallies of each kind in kindOrder(), kinds with none included.
QList<qsizetype> kindCounts(const QList<SavedTally>& saved);

struct WellGroup {
  QString well;  // trimmed; empty for "No well"
  QList<SavedTally> tallies;
};
// Groups by trimmed well, in ascending order of character codes (case apart, upper case
// first), the blank well last; each group keeps the list's order.
QList<WellGroup> groupedByWell(const QList<SavedTally>& list);

// The draft record id of a kind's editor ("tally_draft_" and the kind's name).
QString draftIdOf(TallyKind kind);

// Whether a draft equals the saved tally of its name and kind: both sides go through the
// same reader and writer, so key order or defaults filled in by the reader do not count.
bool sameAsSaved(TallyKind kind, const QString& draftName, const Json& draft, const QList<SavedTally>& saved);

// The kinds whose draft holds unsaved work (an object whose "dirty" is true) that is not
// the saved tally of its name. `readDraft` gives a kind's stored payload (none: no record);
// `savedList` is asked at most once, and only for a draft that carries a name. A draft that
// does not read is skipped.
QCoro::Task<QList<TallyKind>> draftKinds(std::function<std::optional<QString>(TallyKind)> readDraft,
                                         std::function<QCoro::Task<QList<SavedTally>>()> savedList);

}  // namespace talliesHome
