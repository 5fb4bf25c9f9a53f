#pragma once

// The parts of the tally editor screen that stand on their own: the bar of a string's part,
// the ribbon with its formula bar, and the host of the bar under the table. The screen
// decides what shows; these build and swap their own widgets.

#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QHBoxLayout;
class TallyEditorController;
struct RibbonHooks;

// A thin rule in the theme's outline colour, across or (vertical) down.
QFrame* tallyDivider(QWidget* parent, bool vertical = false);

// The app bar of one part of a combined string: its title and "Done".
class TallyPartBar : public QWidget {
 public:
  TallyPartBar(const QString& title, const QString& doneText, std::function<void()> onDone, QWidget* parent);
};

// The format ribbon and the formula bar over the grid, built when first shown and
// dropped when hidden (the ribbon is shown again in its first state).
class TallyRibbonCard : public QWidget {
 public:
  TallyRibbonCard(TallyEditorController& c, std::function<RibbonHooks()> hooks, std::function<void()> onHide,
                  QWidget* parent);
  void setShown(bool shown);

 private:
  TallyEditorController& _c;
  std::function<RibbonHooks()> hooks_;
  std::function<void()> onHide_;
};

// The table (inside its keys) and one side panel: beside the table in a column of its own,
// or alone in the table's place. The panel is made again only when its shape changes.
class TallyMainArea : public QWidget {
 public:
  enum class Place { beside, alone };
  TallyMainArea(QWidget* table, QWidget* parent);
  QWidget* side() const { return side_; }
  // Shows the panel `make` builds for a new shape ("" for none), `width` wide beside.
  void setSide(const QString& shape, Place place, int width, const std::function<QWidget*()>& make);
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
  // Shows the bar `make` builds for a new shape ("" for none); tells an unchanged
  // selection bar to refresh its slots.
  void show(const QString& shape, const std::function<QWidget*()>& make);

 private:
  QString shape_;
  QWidget* bar_ = nullptr;
};
