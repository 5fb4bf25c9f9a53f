#pragma once

// Which side panel of a tally editor is open (the files, the saved tallies, or the spares
// or laid-down list beside the grid), its search text and chosen rows. View state only:
// each change is told through changed() and makes no undo step.

#include "features/tallies/models/tally_sheet.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class TallyFormat;
struct TallySettings;

class TallyPanels : public QObject {
  Q_OBJECT
 public:
  // What the panels read of the tally they stand beside, as its owner keeps it.
  struct Reads {
    const TallySheet& sheet;
    const QStringList& numbers;          // the row numbers, by sheet index
    const QHash<QString, int>& indexOf;  // the sheet index of each row key
    const TallyFormat& format;
    std::function<const TallySettings&()> settings;
  };

  explicit TallyPanels(Reads reads, QObject* parent = nullptr) : QObject(parent), reads_(std::move(reads)) {}

  void showFiles(std::optional<bool> open = std::nullopt);
  void showSaved(std::optional<bool> open = std::nullopt);
  bool filesOpen() const { return filesOpen_; }
  bool savedOpen() const { return savedOpen_; }

  void showSide(std::optional<TallyList> list);
  std::optional<TallyList> sideList() const { return side_; }
  void setSideFull(bool full);
  bool sideFull() const { return sideFull_; }
  void setSideQuery(const QString& query);
  const QString& sideQuery() const { return sideQuery_; }
  void setSideSelected(const QSet<QString>& keys);
  void toggleSideSelected(const QString& key);
  QSet<QString> sideSelected() const { return sideSelected_; }
  // The sheet indices of the side list's rows that match the search text.
  QList<int> sideRows() const;

  // Drops those rows from the side list's choice, without telling anyone.
  void unselect(const QSet<QString>& keys);
  // After the sheet changed: the choice keeps only rows still in the side list.
  void keepShownSelection();

 signals:
  // The open panel, the side list's search or its choice changed.
  void changed();

 private:
  // Opens, closes or (without `open`) toggles `panel`.
  void _showPanel(bool& panel, bool& other, std::optional<bool> open);
  int indexOf(const QString& key) const { return reads_.indexOf.value(key, -1); }
  const Reads reads_;
  std::optional<TallyList> side_;
  bool filesOpen_ = false;
  bool savedOpen_ = false;
  bool sideFull_ = false;
  QString sideQuery_;
  QSet<QString> sideSelected_;
};
