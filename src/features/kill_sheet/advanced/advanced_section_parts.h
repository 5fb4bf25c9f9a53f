#pragma once

#include "core/units/unit_table.h"
#include "features/kill_sheet/models/advanced_section_models.h"
#include "features/sections/sheet_card_parts.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ChangeNotifier;
class DatasheetController;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Pieces the input sections of the advanced kill sheet share: the title row, the add
// button, the empty-list line, the closing rule, the column and what it follows, and the
// wait for the tubular catalogue.
namespace advparts {

// The icon badge and the bold title; `trailing` (may be null) sits at the row's end.
QWidget* titleRow(const QString& title, CardIcon icon, const QColor& tint, QWidget* trailing, QWidget* parent);
// A full-width outlined button with a plus icon.
QPushButton* addButton(const QString& text, const QString& objectName, QWidget* parent);
// A muted, centred line in a thin box for an empty list.
QWidget* emptyLine(const QString& text, const QString& objectName, QWidget* parent, bool italic = false);
QWidget* rule(QWidget* parent);
// Removes and deletes every item of the column.
void clear(QVBoxLayout* column);
// The section's column, named `objectName`, that its rebuild fills.
QVBoxLayout* sectionColumn(QFrame* section, const QString& objectName);
// Builds the section again on a change of the sheet (`rebuild(false)`: only when what it shows
// changed), and of the units or the language (`rebuild(true)`); the last runs at once.
void follow(QFrame* section, ChangeNotifier* sheet, std::function<void(bool)> rebuild);

// While the catalogue loads: wait 100 ms, at most 30 times. False when `self` went away
// or is no longer on screen meanwhile.
QCoro::Task<bool> waitForCatalogue(QPointer<QWidget> self, QPointer<DatasheetController> catalogue);

using advmodels::numberOf;
// Whether a size typed in a dialog is the stored one: "12.0" is the ID "12" the item has.
bool sameSize(const QString& typed, const std::optional<QString>& stored);

}  // namespace advparts
