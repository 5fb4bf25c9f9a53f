#pragma once

// One pipe tally while it is edited: the sheet, its saved name and unsaved flag, a
// 100-step undo and redo, and the computed tally with its checks, row numbers and shown
// rows. Every edit is one commit: the sheet before it goes on the undo stack, the tally is
// recomputed (from the first changed row down, where that gives the same numbers) and
// listeners are told once.
//
// The edits live in small classes over the controller, each one commit per change:
// rowEdits() (rows), columnEdits() (custom columns and the column set) and detailEdits()
// (header, spec, notes, files, dismissed checks). panels() holds the side panels' view
// state, drafts() the app's auto-save of the draft, which the owner starts. The row edits
// and the panels know nothing of the controller: it hands them what they read, and hears
// what they change through their signals.
//
// The controller is also the spreadsheet grid's data source: the grid, its ribbon,
// formula bar and keys read and write the tally through the SheetGridSource members
// (grid/tally_grid_source.cpp).

#include "core/sheet_grid/sheet_grid_source.h"
#include "features/tallies/calc/tally_checks.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/controllers/tally_history.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_settings.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/tallies/services/cell_edit.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TallyColumnEdits;
class TallyDetailEdits;
class TallyDrafts;
class TallyPanels;
class TallyRowEdits;

class TallyEditorController : public SheetGridSource {
  Q_OBJECT
 public:
  // What the string builder's combined grid sets on each part controller it makes.
  struct Hooks {
    std::function<void(const TallySheet&)> committed;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<std::optional<bool>()> canUndo;
    std::function<std::optional<bool>()> canRedo;
  };

  // The row filter of the grid: the filtered column, its text and the row test.
  struct RowFilter {
    QString column;
    QString text;
    std::function<bool(int index)> keep;
  };

  static constexpr int kHistoryDepth = TallyHistory::kDepth;

  TallyEditorController(TallyKind kind, bool embedded, std::optional<TallySheet> initial = std::nullopt,
                        QObject* parent = nullptr);
  ~TallyEditorController() override;

  // ---- document, history and draft ----
  TallyKind kind() const { return kind_; }
  bool embedded() const { return embedded_; }
  const TallySheet& sheet() const { return _sheet; }
  const std::optional<QString>& savedName() const { return savedName_; }
  bool dirty() const { return _dirty; }
  const TallyCalc& calc() const { return recalc_.last(); }
  const QList<TallyCheck>& checks() const { return _checks; }
  const QStringList& numbers() const { return numbers_; }
  // Indices of the shown rows, in sheet order.
  const QList<int>& visible() const { return visible_; }
  TallyList shownList() const { return list_; }
  QList<StringItem> items() const { return _sheet.items; }
  bool hasData() const { return _sheet.hasData(); }
  const TallySettings& settings() const;
  // A format over the current settings.
  const TallyFormat& format() const { return format_; }
  const TallyCarry& carry() const { return carry_; }

  void load(const TallySheet& sheet, std::optional<QString> savedName, bool dirty = false);
  void startNew();
  static TallySheet blankSheet(TallyKind kind);
  // Records the name, clears the unsaved flag, notifies and writes the draft at once.
  void markSaved(const QString& name);

  void undo() override;
  void redo() override;
  bool canUndo() const override;
  bool canRedo() const override;
  int undoCount() const { return history_.undoCount(); }
  int redoCount() const { return history_.redoCount(); }
  const TallyHistory& history() const { return history_; }

  // The app's auto-save of this controller's draft.
  TallyDrafts& drafts();

  // ---- the edits and the side panels ----
  TallyRowEdits& rowEdits();
  TallyColumnEdits columnEdits();
  TallyDetailEdits detailEdits();
  TallyPanels& panels();
  const TallyPanels& panels() const;

  // Replaces the sheet as one undo step (every edit ends here).
  void commit(TallySheet next);
  // Replaces the row at `index` as one undo step, the rest of the sheet as it is.
  void commitRow(int index, StringItem row);

  // ---- the string builder's part controllers ----
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  const Hooks& hooks() const { return hooks_; }
  // Sets the part's sheet, carry and shown-keys limit and recomputes: no undo step, no
  // hook, the unsaved flag as it was.
  void setPart(const TallySheet& sheet, const TallyCarry& carry, std::optional<QSet<QString>> shownKeys);

  // ---- view state (no undo step) ----
  void setView(TallyList list);
  int indexOf(const QString& key) const { return _indexOf.value(key, -1); }
  int displayOf(int index) const;
  // The row index before which something dropped at a display slot goes; none: the end.
  std::optional<int> dropBefore(int slot) const;

  // ---- the grid's data source: rows, columns and texts ----
  bool sheetMode() const override;
  // Outside sheet mode a cell's row is chosen with it.
  bool cellChoiceChoosesRows() const override { return !sheetMode(); }
  bool topFirst() const override;
  int decimals() const override;
  SheetAbilities abilities() const override { return {}; }
  const SheetLayout& layout() const override { return _sheet.layout; }
  void setLayout(const SheetLayout& layout) override;
  QStringList rowKeys() const override { return visibleKeys_; }
  QStringList gridRows() const override;
  QStringList gridColumns() const override;
  QStringList layoutColumns() const override { return layoutColumns_; }
  bool showsNewRow() const override;
  FormulaText formulaText() const override;
  QList<TallyColumn> columns() const { return shownColumns_; }
  QList<TallyColumn> hiddenBuiltIns() const;
  QList<SheetColumn> columnsFor(const AppLocalizations& l10n) const override;
  QList<std::pair<QString, QString>> hiddenColumnsFor(const AppLocalizations& l10n) const override;
  QString shownText(const QString& row, const QString& column) const override;
  QString editText(const QString& row, const QString& column) const override;
  QString formulaBarText(const QString& row, const QString& column) const override;
  QString typedText(const QString& row, const QString& column) const override;
  std::optional<QString> formulaOf(const QString& row, const QString& column) const override;
  bool isNumeric(const QString& column) const override;
  bool canType(const QString& column) const override;
  bool typesInPlace(const QString& column) const override;
  bool isOverridden(const QString& row, const QString& column) const override;
  bool rowMayDiffer(const QString& row) const override;
  std::optional<QString> titleOf(const QString& column) const override;
  void setTitle(const QString& column, const QString& text) override;
  void setColumnWidth(const QString& column, double width, bool commit = false) override;
  void moveColumnTo(const QString& column, const QString& target) override;
  void moveColumn(TallyColumn column, std::optional<TallyColumn> before);
  int hideColumns(const QSet<QString>& columns) override;
  void showColumn(const QString& column) override;
  void unhideColumn(TallyColumn column);
  void deleteColumn(const QString& column) override;
  // The typed-cell rules over the current settings and formula addresses.
  CellEdit cellEdit() const;

  // ---- the grid's data source: writing, selection and moves ----
  void setCell(const QString& row, const QString& column, const QString& text) override;
  QStringList writeCells(const QMap<QString, QString>& texts, int newRows = 0) override;
  // A column of lengths pasted with nothing chosen becomes joints in Length.
  std::optional<PasteTarget> pasteWithoutCell(const std::vector<QStringList>& rows) const override;
  // So does one pasted from a cell of a column that holds no such numbers (a tool's name,
  // a computed figure, the new-row line's stand); a typed figure's column, the serials and
  // the crew's own columns keep what is pasted into them.
  std::optional<PasteTarget> pasteFromCell(const QString& column, const std::vector<QStringList>& rows) const override;
  static bool isSpecialRow(const QString& row);
  std::optional<GridFilter> filter() const override;
  void filterRows(const QString& column, const QString& title,
                  const std::function<bool(const QString&)>& keep) override;
  void setFilter(const QString& column, const QString& text, std::function<bool(int)> keep);
  void clearFilter() override;
  void moveRow(int from, int to) override;
  void moveItem(int from, int to);
  void reorderRows(const QStringList& order) override;

 private:
  void _recompute(bool notify = true);
  void _setSheet(TallySheet sheet);
  // The row index, the shown rows and the formula rows of the sheet.
  void _indexRows();
  // Works out which rows the last recomputation may have changed, for rowMayDiffer.
  void _scopeChange(bool rowsOnly, const QStringList& numbersWere, const QList<TallyCheck>& checksWere);
  TallySnapshot _snapshot() const;
  void _restore(const TallySnapshot& s);
  void _notify();
  void _refreshColumns();
  // The row with the text applied; throws FormulaError when the rules refuse it.
  StringItem _applied(const QString& column, const StringItem& row, const QString& text, bool sheetMode) const;
  QString _totalFormula(const QString& text) const;

  TallyKind kind_;
  bool embedded_;
  TallySheet _sheet;
  SharedRows rows_;  // the sheet's rows as the history shares them
  // The first row that differs from the rows before the last change of the sheet.
  int firstNewRow_ = 0;
  // Set by an edit of rows alone (the layout, columns and settings as they were) until
  // the recomputation after it.
  bool rowsOnly_ = false;
  // Set by an edit that kept every row's key, place and list: the row index and the shown
  // rows stand as they are.
  bool sameRows_ = false;
  // What the last recomputation may have changed: every row (none), or the rows from the
  // first index on and those listed.
  std::optional<int> changedFrom_;
  QSet<int> changedRows_;
  std::optional<QString> savedName_;
  bool _dirty = false;
  TallyHistory history_;
  TallyRecompute recalc_;  // works out only the rows from an edit down when it can
  QList<TallyCheck> _checks;
  QStringList numbers_;
  TallyList list_ = TallyList::tally;
  QList<int> visible_;
  QStringList visibleKeys_;
  QHash<QString, int> _indexOf;
  QList<TallyColumn> shownColumns_;
  QStringList layoutColumns_;
  QStringList formulaRows_;
  TallyFormat format_;
  std::optional<RowFilter> filter_;
  TallyCarry carry_;
  std::optional<QSet<QString>> shownKeys_;
  Hooks hooks_;
  std::unique_ptr<TallyPanels> panels_;
  std::unique_ptr<TallyRowEdits> rowEdits_;
  std::unique_ptr<TallyDrafts> drafts_;
};
