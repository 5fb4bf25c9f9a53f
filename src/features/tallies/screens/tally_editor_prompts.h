#pragma once

// The tally editor's prompts and row edits: where rows go, confirmed deletes, statuses, row
// checks, the stand size and the length below, adding rows, moves, import and the drawing.
// The editor screen owns them and routes its buttons here. They open their dialogs over the
// screen's widget, edit through the controller, and tell the rows to bring into view
// through signals: nothing here calls the screen. Every action that waits checks afterwards
// that its screen is still shown.

#include "features/tallies/models/tally_sheet.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSet>
#include <optional>

class QWidget;
class TallyEditorController;

class TallyEditorPrompts : public QObject {
  Q_OBJECT
 public:
  // `host` is the screen's widget: the parent of every dialog, the scope of the texts.
  TallyEditorPrompts(QWidget* host, TallyEditorController& c, TallyKind kind);
  // The screen is going: a wait that ends from now on changes nothing.
  void close() { closing_ = true; }

  // ---- where rows go
  QCoro::Task<std::optional<int>> askWhere(QString title);
  QCoro::Task<void> moveToTallyAsk(QSet<QString> keys);
  QCoro::Task<void> copyInAsk(QList<StringItem> rows);
  void undoSnack(const QString& message);
  // ---- deletes
  QCoro::Task<void> deleteKeys(QSet<QString> keys);
  QCoro::Task<void> deleteSelected();
  void deleted(int count);
  // ---- statuses and checks
  void setStatus(ItemStatus status, std::optional<QSet<QString>> keys = std::nullopt);
  QCoro::Task<void> onCellTap(int index, QString column);
  QCoro::Task<void> showStatusSheet(int index);
  QCoro::Task<void> showRowChecks(int index);
  // ---- toolbar prompts
  QCoro::Task<void> setStandSizeAsk();
  QCoro::Task<void> setBhaLength();
  QCoro::Task<void> pickPipe();
  QCoro::Task<void> goToAsk();
  // ---- adding and moving rows
  QCoro::Task<void> addPrimary();
  QCoro::Task<void> addOther();
  QCoro::Task<void> addType(ItemType type, QString name = {});
  QCoro::Task<void> insertNear(bool above);
  QCoro::Task<void> addNextTo(bool above);
  void moveSelected(bool up);
  QCoro::Task<void> importRows();
  void showDiagram();
  // ---- side lists
  QCoro::Task<void> editSide(int index);
  QCoro::Task<void> addToSide();

 signals:
  // The row at `index` of the sheet is to come into view.
  void rowToShow(int index);
  // The row of `key` was added and is to come into view.
  void rowAdded(const QString& key);
  // Rows were added: the last of the rows shown is to come into view.
  void rowsAdded();

 private:
  bool shown() const;

  QWidget* host_;
  TallyEditorController& c_;
  const TallyKind kind_;
  bool closing_ = false;
};
