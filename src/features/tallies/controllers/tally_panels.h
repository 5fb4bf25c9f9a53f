#pragma once

// Which side panel of a tally editor is open (the files, the saved tallies, or the spares
// or laid-down list beside the grid), its search text and chosen rows. View state only:
// changes notify the editor's listeners and make no undo step.

#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class TallyEditorController;

class TallyPanels {
 public:
  explicit TallyPanels(TallyEditorController& c) : _c(c) {}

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

 private:
  // Opens, closes or (without `open`) toggles `panel`.
  void _showPanel(bool& panel, bool& other, std::optional<bool> open);
  TallyEditorController& _c;
  std::optional<TallyList> side_;
  bool filesOpen_ = false;
  bool savedOpen_ = false;
  bool sideFull_ = false;
  QString sideQuery_;
  QSet<QString> sideSelected_;
};
