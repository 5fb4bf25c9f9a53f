#pragma once

// The small dialogs of the tally editor: add several joints, a depth note, go to a row and
// paste lengths from the clipboard. Each changes nothing before its confirming button.

#include "core/widgets/dialogs.h"
#include "features/tallies/services/tally_paste_parser.h"

#include <optional>

class TallyEditorController;

namespace TallyDialogs {
inline constexpr int kMostJoints = 2000;
// The grid's paste cap, and the most clipboard text read at all.
inline constexpr int kMostPastedRows = 5000;
inline constexpr qsizetype kMostPasteBytes = 2 * 1024 * 1024;

// The whole number of joints typed: 1 to 2,000, else none ("0", "2001", "2.5", words).
std::optional<int> jointCount(const QString& text);
// The serial after `serial`: its leading part and the number plus one, zero-padded to the
// old width; empty when it does not end in digits or the digits are too many to count.
QString nextSerial(const QString& serial);
// The row index a go-to text names (a row number text, else a joint number); none otherwise.
std::optional<int> findRow(const TallyEditorController& c, const QString& text);

QCoro::Task<void> addSeveral(QWidget* context, TallyEditorController& c, std::optional<int> afterJoint = std::nullopt);
QCoro::Task<void> depthNote(QWidget* context, TallyEditorController& c);
QCoro::Task<void> paste(QWidget* context, TallyEditorController& c);
QCoro::Task<std::optional<int>> goTo(QWidget* context, TallyEditorController& c);
}  // namespace TallyDialogs
