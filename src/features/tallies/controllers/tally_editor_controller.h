#pragma once

// One pipe tally while it is edited: the sheet, its saved name and unsaved flag, a
// 100-step undo and redo, the computed tally with its checks, row numbers and shown rows,
// the chosen rows and the state of the side panels. Every edit is one commit: the sheet
// before it goes on the undo stack, everything is recomputed and listeners are told.
//
// The controller is also the spreadsheet grid's data source: the grid, its ribbon,
// formula bar and keys read and write the tally through the SheetGridSource members
// (grid/tally_grid_source.cpp). Its draft goes through the app's auto-save, kept by a
// small companion object (drafts()), which the owner starts with initAutoSave().

#include "core/database/auto_save_mixin.h"
#include "core/sheet_grid/sheet_grid_source.h"
#include "features/tallies/calc/tally_checks.h"
#include "features/tallies/calc/tally_math.h"
#include "features/tallies/controllers/tally_history.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/models/tally_settings.h"
#include "features/tallies/models/tally_sheet.h"
#include "features/tallies/services/cell_edit.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TallyDraftKeeper;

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
  TallyKind kind() const { return _kind; }
  bool embedded() const { return _embedded; }
  const TallySheet& sheet() const { return _sheet; }
  const std::optional<QString>& savedName() const { return _savedName; }
  bool dirty() const { return _dirty; }
  const TallyCalc& calc() const { return _calc; }
  const QList<TallyCheck>& checks() const { return _checks; }
  const QStringList& numbers() const { return _numbers; }
  // Indices of the shown rows, in sheet order.
  const QList<int>& visible() const { return _visible; }
  TallyList shownList() const { return _list; }
  QList<StringItem> items() const { return _sheet.items; }
  bool hasData() const { return _sheet.hasData(); }
  const TallySettings& settings() const;
  // A format over the current settings.
  const TallyFormat& format() const { return _format; }
  const TallyCarry& carry() const { return _carry; }

  void load(const TallySheet& sheet, std::optional<QString> savedName, bool dirty = false);
  void startNew();
  static TallySheet blankSheet(TallyKind kind);
  // Records the name, clears the unsaved flag, notifies and writes the draft at once.
  void markSaved(const QString& name);

  void undo() override;
  void redo() override;
  bool canUndo() const override;
  bool canRedo() const override;
  int undoCount() const { return _history.undoCount(); }
  int redoCount() const { return _history.redoCount(); }
  const TallyHistory& history() const { return _history; }

  static QString draftIdOf(TallyKind kind);
  // The draft object of a stand-alone editor ({} for an embedded controller).
  Json serializeState() const;
  // Reads a draft back; a draft that does not read leaves the controller as it was.
  void deserializeState(const Json& draft);
  bool draftIsUnsaved() const { return _dirty && _sheet.hasData(); }
  // The app's auto-save of this controller's draft.
  AutoSaveMixin& drafts();
  // Starts drafts (only an owner that calls this ever writes them).
  QCoro::Task<void> initAutoSave();
  QCoro::Task<bool> restoreDraft();
  QCoro::Task<bool> saveDraftNow();

  // ---- the string builder's part controllers ----
  void setHooks(Hooks hooks) { _hooks = std::move(hooks); }
  const Hooks& hooks() const { return _hooks; }
  // Sets the part's sheet, carry and shown-keys limit and recomputes: no undo step, no
  // hook, the unsaved flag as it was.
  void setPart(const TallySheet& sheet, const TallyCarry& carry, std::optional<QSet<QString>> shownKeys);

  // ---- edits (each one commit unless said) ----
  void addItem(StringItem row, std::optional<int> index = std::nullopt);
  // Rows added at the end as addItem adds one, all in one commit.
  void addItems(QList<StringItem> rows);
  void insertItems(const QList<StringItem>& rows, std::optional<int> index = std::nullopt);
  void insertAfterJoint(int jointNumber, const QList<StringItem>& rows);
  StringItem newJoint(std::optional<double> lengthFt, const QString& serial) const;
  // The serial after the last numbered one, counting `pending` rows as if added at the end.
  QString nextSerial(const QList<StringItem>& pending = {}) const;
  QString numberAt(std::optional<int> index, ItemStatus status) const;
  long long nextNumber() const;
  void updateItem(const StringItem& row);
  int removeItems(const QSet<QString>& keys);
  void setStatus(const QSet<QString>& keys, ItemStatus status);
  bool moveKeys(const QSet<QString>& keys, int step);
  void moveToTally(const QSet<QString>& keys, std::optional<int> before = std::nullopt);
  void duplicateItems(const QSet<QString>& keys);
  int insertCopies(const QList<StringItem>& rows, std::optional<int> index = std::nullopt);
  int indexOf(const QString& key) const { return _indexOf.value(key, -1); }
  int countIn(TallyList list) const;
  void dismissCheck(const TallyCheck& check);

  void setDetails(const TallyHeader& header, const std::optional<PipeSpec>& spec, int standSize);
  void setHeader(const TallyHeader& header);
  void setSpec(const std::optional<PipeSpec>& spec);
  void setMakeUpLoss(std::optional<double> lossFt);
  void setStandSize(int size);
  void setLengthBelow(std::optional<double> ft);

  void addNote(const DepthNote& note);
  void setNotes(const QList<DepthNote>& notes);
  // Removes that very entry (the note at that index of the sheet's notes).
  void removeNote(int index);

  void addSheetFiles(const QList<TallyFile>& files);
  void removeSheetFile(const QString& id);
  void updateSheetFile(const TallyFile& file);
  void setItemFiles(const QString& key, const QList<TallyFile>& files);

  QString addColumn(const CustomColumn& column);
  void updateColumn(const CustomColumn& column);
  void removeCustomColumn(const QString& id);
  void setColumns(const QList<TallyColumn>& columns);
  void useUsualColumns();
  static QStringList keepOwnPlaces(const std::optional<QStringList>& before, const QStringList& after);

  // ---- view state (no undo step) ----
  void setView(TallyList list);
  void showFiles(std::optional<bool> open = std::nullopt);
  void showSaved(std::optional<bool> open = std::nullopt);
  bool filesOpen() const { return _filesOpen; }
  bool savedOpen() const { return _savedOpen; }
  int displayOf(int index) const;
  // The row index before which something dropped at a display slot goes; none: the end.
  std::optional<int> dropBefore(int slot) const;

  // ---- side lists ----
  void showSide(std::optional<TallyList> list);
  std::optional<TallyList> sideList() const { return _side; }
  void setSideFull(bool full);
  bool sideFull() const { return _sideFull; }
  void setSideQuery(const QString& query);
  const QString& sideQuery() const { return _sideQuery; }
  void setSideSelected(const QSet<QString>& keys);
  void toggleSideSelected(const QString& key);
  QSet<QString> sideSelected() const { return _sideSelected; }
  QList<int> sideRows() const;

  // ---- the grid's data source: rows, columns and texts ----
  bool sheetMode() const override;
  // Outside sheet mode a cell's row is chosen with it.
  bool cellChoiceChoosesRows() const override { return !sheetMode(); }
  bool topFirst() const override;
  int decimals() const override;
  SheetAbilities abilities() const override { return {}; }
  const SheetLayout& layout() const override { return _sheet.layout; }
  void setLayout(const SheetLayout& layout) override;
  QStringList rowKeys() const override { return _visibleKeys; }
  QStringList gridRows() const override;
  QStringList gridColumns() const override;
  QStringList layoutColumns() const override { return _layoutColumns; }
  bool showsNewRow() const override;
  FormulaText formulaText() const override;
  QList<TallyColumn> columns() const { return _shownColumns; }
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
  static bool isSpecialRow(const QString& row);
  std::optional<GridFilter> filter() const override;
  void filterRows(const QString& column, const QString& title,
                  const std::function<bool(const QString&)>& keep) override;
  void setFilter(const QString& column, const QString& text, std::function<bool(int)> keep);
  void clearFilter() override;
  void moveRow(int from, int to) override;
  void moveItem(int from, int to);
  void reorderRows(const QStringList& order) override;

  // A new custom column id: "c" and the microseconds of the clock, unique in the sheet.
  QString newColumnId() const;

 protected:
  // Replaces the sheet as one undo step (every edit ends here).
  void _commit(TallySheet next);
  void _recompute(bool notify = true);

 private:
  friend class TallyDraftKeeper;
  void _setSheet(TallySheet sheet);
  TallySnapshot _snapshot() const;
  void _restore(const TallySnapshot& s);
  void _notify();
  void _refreshColumns();
  // The row with the text applied; throws FormulaError when the rules refuse it.
  StringItem _applied(const QString& column, const StringItem& row, const QString& text, bool sheetMode) const;
  QString _totalFormula(const QString& text) const;

  TallyKind _kind;
  bool _embedded;
  TallySheet _sheet;
  SharedRows _rows;  // the sheet's rows as the history shares them
  std::optional<QString> _savedName;
  bool _dirty = false;
  TallyHistory _history;
  TallyCalc _calc;
  QList<TallyCheck> _checks;
  QStringList _numbers;
  TallyList _list = TallyList::tally;
  QList<int> _visible;
  QStringList _visibleKeys;
  QHash<QString, int> _indexOf;
  QList<TallyColumn> _shownColumns;
  QStringList _layoutColumns;
  QStringList _formulaRows;
  TallyFormat _format;
  std::optional<TallyList> _side;
  bool _filesOpen = false;
  bool _savedOpen = false;
  bool _sideFull = false;
  QString _sideQuery;
  QSet<QString> _sideSelected;
  std::optional<RowFilter> _filter;
  TallyCarry _carry;
  std::optional<QSet<QString>> _shownKeys;
  Hooks _hooks;
  bool _draftsStarted = false;
  std::unique_ptr<TallyDraftKeeper> _drafts;
};
