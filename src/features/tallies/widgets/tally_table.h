#pragma once

// The tally editor's table: the spreadsheet grid over the controller, with the tally's
// decorations: cell texts and colours, muted and struck-through rows, row tints, the
// number cell with its choice box and warning mark, the status chip, swipe to delete,
// drop targets for dragged rows, the empty-list message and the totals row. It keeps no
// state of its own: every answer is read from the controller when the grid asks.

#include "core/sheet_grid/sheet_grid_view.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class AppLocalizations;
class TallyEditorController;

class TallyTable : public SheetGrid {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(int count)> deleted;                         // rows swiped away
    std::function<void(int index)> rowChecks;                       // the warning mark of a row
    std::function<void(int index, const QString& column)> cellTap;  // a cell that opens a list
  };
  TallyTable(TallyEditorController& c, SheetGridController& grid, Actions actions, bool embedded = false,
             QWidget* parent = nullptr);
  ~TallyTable() override;

  TallyEditorController& controller() const { return _c; }
  // The text of the totals row in a column.
  QString totalText(const QString& column) const;
  // Row indices named by a check finding (all but short of target).
  const QSet<int>& warningRows() const;
  // Whether the quick-entry bar (for a BHA, its tool bar) stands under the table; the empty
  // list's line points down to it only then.
  void setEntryBarBelow(bool below);
  bool entryBarBelow() const;
  // The line an empty list shows.
  static QString emptyListText(const TallyEditorController& c, const AppLocalizations& l, bool entryBarBelow);

 private:
  struct State;
  TallyTable(TallyEditorController& c, SheetGridController& grid, Actions actions, bool embedded, QWidget* parent,
             std::shared_ptr<State> state);
  static SheetGridDecor decorFor(TallyEditorController& c, const std::shared_ptr<State>& state);
  TallyEditorController& _c;
  std::shared_ptr<State> _state;
};
