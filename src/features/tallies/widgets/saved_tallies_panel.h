#pragma once

// The saved BHAs, drill-pipe or casing tallies of one kind as a side panel of the editor:
// searched down to single rows, opened to tick rows, and copied (or dragged) into the
// open tally. The saved tallies themselves are only read.

#include "features/tallies/models/tally_format.h"
#include "features/tallies/services/tally_library.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class TallyChip;
class TallyEditorController;

class SavedTalliesPanel : public QWidget {
  Q_OBJECT
 public:
  // One saved tally as the panel reads it: its rows parsed and numbered once per read.
  struct Entry {
    SavedTally saved;
    QList<StringItem> rows;
    QStringList numbers;
  };
  struct Read {
    bool done = false;
    QList<Entry> entries;
  };

  SavedTalliesPanel(TallyEditorController& c, TallyLibrary library, std::function<void(QList<StringItem>)> copyIn,
                    bool beside, QWidget* parent = nullptr);

  TallyKind kind() const { return kind_; }
  void setKind(TallyKind kind);
  void setQuery(const QString& query);
  void toggleOpen(const QString& name);
  const std::optional<QString>& openTally() const { return _open; }
  const QSet<QString>& chosen() const { return _chosen; }
  void toggleRow(const QString& key);
  // The read of a kind: started on first need and kept for the panel's life.
  std::shared_ptr<Read> readOf(TallyKind kind);
  int readsStarted() const { return readsStarted_; }
  void refresh();

  static bool rowMatches(const StringItem& row, const QString& number, const QString& q, const TallyFormat& format);

 private:
  void _rebuildList();
  QWidget* _entry(const Entry& e, const QString& q, QWidget* parent);
  QWidget* _row(const Entry& e, int index, const QList<StringItem>& chosenList, QWidget* parent);
  QWidget* _handle(QList<StringItem> rows, const QString& tooltip, QWidget* parent);

  TallyEditorController& _c;
  TallyLibrary library_;
  std::function<void(QList<StringItem>)> copyIn_;
  bool beside_;
  TallyKind kind_;
  QHash<TallyKind, std::shared_ptr<Read>> reads_;
  int readsStarted_ = 0;
  QString query_;
  std::optional<QString> _open;
  QSet<QString> _chosen;
  QWidget* head_ = nullptr;
  TallyChip* kinds_[3] = {};
  QLineEdit* search_ = nullptr;
  class QLabel* hint_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};
