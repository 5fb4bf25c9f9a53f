#pragma once

// The bars and panels the tally editor stacks around its table: the details bar, the
// toolbar, the selection bar, the BHA tool bar, the list tabs, the stand-size stepper, the
// checks bar and list, and the summary panel. Each is built from the controller and its
// callbacks, changes nothing itself, and follows the controller's notifications.

#include "features/tallies/calc/tally_checks.h"
#include "features/tallies/models/tally_format.h"
#include "features/tallies/widgets/tally_icons.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QMenu;
class QToolButton;
class QVBoxLayout;
class TallyChip;
class TallyEditorController;
class MudChip;
class MakeUpChip;
class TolChip;
class SummaryTiles;
class StringDiagram;

// The kind's icon, the well, rig and pipe (or the hint to add them), and the chips of the
// mud weight, the tops of liner and, for casing, the make-up loss.
class DetailsBar : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> details, mud, tops, makeUp;
  };
  DetailsBar(TallyEditorController& c, Actions actions, QWidget* parent = nullptr);
  void refresh();
  QString detailsText() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TallyEditorController& _c;
  Actions _actions;
  QLabel* icon_ = nullptr;
  class TallyElidedLabel* _text = nullptr;
  QLabel* edit_ = nullptr;
  QString drawnLook_;  // what the style sheet and the icons were last drawn for
  MudChip* mud_ = nullptr;
  TolChip* tol_ = nullptr;
  MakeUpChip* makeUp_ = nullptr;
};

struct ToolbarAction {
  TallyGlyph glyph;
  QString label;
  std::function<void()> action;  // none: shown disabled
  QString key;                   // the control's object name
};

// One scrolling line: the primary action, icon actions and an overflow menu.
class EditorToolbar : public QWidget {
  Q_OBJECT
 public:
  EditorToolbar(ToolbarAction primary, QList<ToolbarAction> icons, QList<ToolbarAction> overflow,
                QWidget* parent = nullptr);
  QMenu* overflowMenu() const { return menu_; }

 private:
  QMenu* menu_ = nullptr;
};

// The bar over the table while rows are chosen.
class SelectionBar : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> remove;
    std::function<void()> addAbove;  // none unless one row is chosen
    std::function<void()> addBelow;
    std::function<void()> moveUp;
    std::function<void()> moveDown;
    std::function<void(ItemStatus)> setStatus;
    std::function<void()> edit;  // none unless one row is chosen
  };
  SelectionBar(TallyEditorController& c, Actions actions, QWidget* parent = nullptr);
  void setActions(Actions actions);
  void refresh();

 private:
  void _build();
  TallyEditorController& _c;
  Actions _actions;
  QLabel* count_ = nullptr;
  QHBoxLayout* _start = nullptr;
  QWidget* list_ = nullptr;
};

// The tool bar at the foot of a BHA: import and six common tools.
class AddToolBar : public QFrame {
  Q_OBJECT
 public:
  AddToolBar(std::function<void(ItemType)> addType, std::function<void()> import, QWidget* parent = nullptr);
  static const QList<ItemType>& tools();
};

// The chips under the toolbar: the side lists, files, saved tallies and the three toggles.
class ListTabs : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> toggleSummary, toggleEntryBar, toggleRibbon;
  };
  ListTabs(TallyEditorController& c, Actions actions, QWidget* parent = nullptr);
  void refresh();

 private:
  TallyEditorController& _c;
  Actions _actions;
  TallyChip* spares_ = nullptr;
  TallyChip* laidDown_ = nullptr;
  TallyChip* files_ = nullptr;
  TallyChip* saved_ = nullptr;
  TallyChip* summary_ = nullptr;
  TallyChip* _entry = nullptr;
  TallyChip* ribbon_ = nullptr;
};

// "Joints per stand" with minus and plus, 1 to 10; it keeps no value of its own.
class StandSizeField : public QWidget {
  Q_OBJECT
 public:
  StandSizeField(int size, std::function<void(int)> changed, QWidget* parent = nullptr);
  void setSize(int size);

 private:
  std::function<void(int)> _changed;
  int size_ = 1;
  QToolButton* minus_ = nullptr;
  QToolButton* plus_ = nullptr;
  QLabel* value_ = nullptr;
};

// The findings a bar, panel or list shows: every kind but short of target.
QList<TallyCheck> consideredChecks(const QList<TallyCheck>& checks);

// The findings as a list: a title and one line per finding; lines that name a row choose.
class ChecksList : public QWidget {
  Q_OBJECT
 public:
  ChecksList(QList<TallyCheck> findings, TallyFormat format, QStringList numbers,
             std::function<void(const TallyCheck&)> choose, QWidget* parent = nullptr);
};

// "No problems found" in green, or the one finding or the count in amber; a tap opens the list.
class ChecksBar : public QFrame {
  Q_OBJECT
 public:
  ChecksBar(TallyEditorController& c, std::function<void(const TallyCheck&)> onCheck, QWidget* parent = nullptr);
  void refresh();
  QString text() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TallyEditorController& _c;
  std::function<void(const TallyCheck&)> onCheck_;
  QLabel* icon_ = nullptr;
  class TallyElidedLabel* _text = nullptr;
  QLabel* chevron_ = nullptr;
};

// The summary beside the table on wide layouts: the tiles, the checks, the depth notes and
// the drawing of the string.
class SummaryPanel : public QFrame {
  Q_OBJECT
 public:
  SummaryPanel(TallyEditorController& c, std::function<void(const TallyCheck&)> onCheck, std::function<void()> onHide,
               QWidget* parent = nullptr);
  void refresh();

 private:
  TallyEditorController& _c;
  std::function<void(const TallyCheck&)> onCheck_;
  std::function<void()> onHide_;
  QVBoxLayout* body_ = nullptr;
  SummaryTiles* tiles_ = nullptr;
};
