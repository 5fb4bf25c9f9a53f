#pragma once

// The tallies home: every saved BHA, tally and combined string, newest first, with a kind
// filter, a search from four saved ones on, an optional grouping by well, a card per
// draft that still holds unsaved work, and the card menu (open, duplicate, rename, share
// or print a tally, use in a string, delete with undo). It keeps no tally data of its own: the screens it pushes
// do the work, and each one reloads the home when it closes.
//
// Pushed screens are reached by route name: "/tallies/bha", "/tallies/drill_pipe",
// "/tallies/casing" and "/tallies/string", with a QVariantMap of arguments: "resume"
// (bool: restore the draft), and for a template "sheet" or "build" (the JSON text of the
// starting tally or string), for "use in a string" "part" (the kind's name and the saved
// name, "kind" and "name").

#include "features/tallies/inventory/inventory.h"
#include "features/tallies/services/tally_library.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

class TalliesHomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TalliesHomeScreen(QWidget* parent = nullptr);
  ~TalliesHomeScreen() override;

  // Re-reads the saved list and the drafts; completes when both are shown.
  QCoro::Task<void> reload();
  // One card menu choice ("open", "duplicate", "rename", "share", "string", "delete") on the saved
  // tally of that kind and name; completes when its dialogs and writes are done.
  QCoro::Task<void> act(TallyKind kind, QString name, QString choice);
  // Throws away a kind's draft after asking.
  QCoro::Task<void> discardDraft(TallyKind kind);

  const QList<SavedTally>& saved() const { return saved_; }
  const QList<TallyKind>& draftKinds() const { return drafts_; }
  // The list as shown: filtered by kind and query.
  QList<SavedTally> shown() const;

  // Where pushes go; by default the navigator that holds the screen.
  using Pusher = std::function<QCoro::Task<void>(QString route, QVariantMap arguments)>;
  void setPusher(Pusher p) { _pusher = std::move(p); }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<void> _push(QString route, QVariantMap arguments);
  QCoro::Task<void> _loadDrafts();
  QCoro::Task<void> _loadInventory();
  void _rebuildInventory();
  void _rebuild();
  void _rebuildFilters();
  void _rebuildDrafts();
  void _rebuildBody();
  QWidget* _card(const SavedTally& s);
  QWidget* _createGrid(std::function<void(TallyKind)> chosen);
  QWidget* _empty();
  QCoro::Task<void> _showNew();
  QCoro::Task<void> _open(SavedTally s);
  QCoro::Task<void> _duplicate(SavedTally s);
  QCoro::Task<void> _rename(SavedTally s);
  QCoro::Task<void> _delete(SavedTally s);
  QCoro::Task<void> _share(SavedTally s);
  QCoro::Task<void> _newOf(TallyKind kind, bool resume);
  QCoro::Task<void> _nothing();
  void _retranslate();
  void _build();

  TallyLibrary library_;
  QList<SavedTally> saved_;
  bool listed_ = false;  // the first list has arrived
  QList<TallyKind> drafts_;
  std::optional<TallyKind> kind_;
  QString query_;
  bool byWell_ = false;
  bool started_ = false;
  int listRun_ = 0;  // the newest list request; older ones are not shown
  Pusher _pusher;

  QLabel* title_ = nullptr;
  QToolButton* groupButton_ = nullptr;
  QWidget* newButton_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* draftBox_ = nullptr;
  QVBoxLayout* inventoryLayout_ = nullptr;
  std::optional<Inventory> inventory_;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QVBoxLayout* chipsLayout_ = nullptr;
  QVBoxLayout* draftLayout_ = nullptr;
};
