#pragma once

#include "core/sheets/sheet_workspace.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class ElidedLabel;
class QAbstractScrollArea;
class QHBoxLayout;
class QMenu;
class QToolButton;

// One entry a screen adds to the File menu (the tally editor's and the pipe inventory's).
struct SheetMenuItem {
  QIcon icon;
  QString label;
  std::function<void()> action;
};

// What a screen gives its app bar besides the title and the workspace.
struct SheetAppBarOptions {
  QList<SheetMenuItem> fileItems;         // the screen's own File entries, after New and Open
  QWidget* leading = nullptr;             // the back button; none: a back arrow when the page can be left
  QWidget* help = nullptr;                // the screen's help button, first among the actions
  QAbstractScrollArea* scroll = nullptr;  // the scrolling form over this view
};

// The top bar every worksheet screen wears, 56 px high:
//
//   [back] Title • (unsaved dot)          [help] (File ▾) (Save | ▾) (Share)
//          saved name
//
// File: New sheet, Open saved sheet, the screen's own entries, Units. Save saves (asking
// for a name the first time); its menu has Save and Save as…. Share opens the export. All
// of them are SheetActions on the workspace, and the bar follows the workspace's
// listenable. After each build it resumes the action a guest began before signing in.
//
//   SheetAppBar::Options options;
//   options.help = new HelpButton("trip");
//   options.fileItems = {{icon, tr("Import rows"), [this] { importRows(); }}};
//   auto* bar = new SheetAppBar(strings.tripSheetTitle(), workspace, options);
//
// The scrolling form (options.scroll): the bar floats over the top of a scroll view,
// slides away as the view scrolls down and snaps back as soon as it scrolls up.
class SheetAppBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 56;

  using Options = SheetAppBarOptions;

  SheetAppBar(QString title, std::shared_ptr<SheetWorkspace> workspace, Options options = {},
              QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const { return title_; }
  std::shared_ptr<SheetWorkspace> workspace() const { return workspace_; }

  // The File and Save menus (tests and the assistant drive their actions).
  QMenu* fileMenu() const { return fileMenu_; }
  QMenu* saveMenu() const { return saveMenu_; }
  // Whether the unsaved marker shows.
  bool showsUnsaved() const;
  // The bar's foreground: the app bar's text colour.
  static QColor onBar();

  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void rebuild();
  void retranslate();
  void buildMenus();
  void scheduleResume();
  void follow(int scrollValue);

  QString title_;
  std::shared_ptr<SheetWorkspace> workspace_;
  Options options_;
  QWidget* leading_ = nullptr;
  ElidedLabel* titleLabel_;
  QWidget* dot_;
  ElidedLabel* nameLabel_;
  QToolButton* file_;
  QToolButton* save_;
  QToolButton* saveOptions_;
  QToolButton* share_;
  QMenu* fileMenu_;
  QMenu* saveMenu_;
  int lastScroll_ = 0;
  int offset_ = 0;  // how far the scrolling form has slid up
  bool resumeScheduled_ = false;
};
