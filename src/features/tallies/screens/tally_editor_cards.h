#pragma once

// The parts of the tally editor screen that stand on their own: the bar of a string's part,
// the ribbon with its formula bar, and the hosts of the side panel and of the bar under the
// table. The screen decides what shows and hands them the widgets to hold; they tell it what
// the user asked through signals and never call it.

#include "core/sheet_grid/grid_records.h"

#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class TallyEditorController;

// A thin rule in the theme's outline colour, across or (vertical) down.
QFrame* tallyDivider(QWidget* parent, bool vertical = false);

// The app bar of one part of a combined string: its title and "Done".
class TallyPartBar : public QWidget {
  Q_OBJECT
 public:
  TallyPartBar(const QString& title, const QString& doneText, QWidget* parent);

 signals:
  void doneClicked();
};

// The format ribbon and the formula bar over the grid, built when first shown and
// dropped when hidden (the ribbon is shown again in its first state).
class TallyRibbonCard : public QWidget {
  Q_OBJECT
 public:
  TallyRibbonCard(TallyEditorController& c, RibbonHooks hooks, QWidget* parent);
  void setShown(bool shown);

 signals:
  // The ribbon's own close button.
  void hideClicked();

 private:
  TallyEditorController& c_;
  RibbonHooks hooks_;
};

// The table (inside its keys) and one side panel: beside the table in a column of its own,
// or alone in the table's place. The panel is made again only when its shape changes.
class TallyMainArea : public QWidget {
 public:
  enum class Place { beside, alone };
  TallyMainArea(QWidget* table, QWidget* parent);
  QWidget* side() const { return side_; }
  // For a new shape, drops the panel shown and answers true: the caller then makes the
  // panel of `shape` and hands it to putSide (none for ""). False for the shape shown.
  bool switchTo(const QString& shape);
  // Holds `side` beside the table, `width` wide, or alone in its place.
  void putSide(QWidget* side, Place place, int width);
  // A panel alone hides the table and the side column.
  void setAlone(bool alone);

 private:
  QHBoxLayout* _row = nullptr;
  QWidget* table_ = nullptr;
  QWidget* _column = nullptr;
  QWidget* side_ = nullptr;
  QString shape_;
};

// The bar under the table (the selection bar, the fast entry bar or the tool bar), made
// again only when its shape changes.
class TallyBottomHost : public QWidget {
 public:
  explicit TallyBottomHost(QWidget* parent);
  const QString& shape() const { return shape_; }
  // For a new shape, drops the bar shown and answers true: the caller then makes the bar of
  // `shape` and hands it to put. For the shape shown, false, and an unchanged selection
  // bar refreshes its slots.
  bool switchTo(const QString& shape);
  // Holds `bar` (none: nothing under the table).
  void put(QWidget* bar);

 private:
  QString shape_;
  QWidget* bar_ = nullptr;
};
