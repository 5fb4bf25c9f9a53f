#pragma once

#include "core/widgets/dialogs.h"
#include "features/custom_tabs/models/custom_tab.h"

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

// "Delete "<name>"? This can't be undone." with Cancel and Delete; answers true to delete.
class DeleteTabDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit DeleteTabDialog(const QString& tabName);
};

// "/custom_tabs": the signed-in user's tabs, live; create, import, edit, export and delete.
class CustomTabsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit CustomTabsScreen(QWidget* parent = nullptr);
  // What the stream delivered last; none before its first list.
  const std::optional<std::vector<CustomTab>>& tabs() const { return tabs_; }
  bool emptyShown() const;

  QCoro::Task<void> importTab();
  QCoro::Task<void> deleteTab(CustomTab tab);
  void create();
  // A tab's menu item: "edit", "export" or anything else for delete.
  void menuChosen(const CustomTab& tab, const QString& value);

 private:
  void showTabs(const std::vector<CustomTab>& tabs);
  std::optional<std::vector<CustomTab>> tabs_;
  QLabel* empty_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* page_ = nullptr;
};

void registerCustomTabScreens();
