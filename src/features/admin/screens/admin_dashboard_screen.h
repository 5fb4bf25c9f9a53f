#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

class PageBar;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// The console's tabs, in the order of the tab row.
enum class AdminTab {
  users,
  feedback,
  aiUsage,
  messaging,
  problems,
  vessio,
  flaggedQa,
  cacheSavings,
  sharedTabs,
  statistics,
  fileCheck,
  notifications,
  school
};

// What the route's argument opens: the first tab, whether the assistant tab starts on its
// reports, and the report to open above the console ("report:<id>").
struct AdminOpening {
  AdminTab tab = AdminTab::users;
  bool vessioOnReports = false;
  std::optional<QString> report;
  bool operator==(const AdminOpening&) const = default;
};
AdminOpening adminOpeningFor(const QVariant& argument);
QString adminTabText(AdminTab tab);

// The staff console ("/admin_dashboard"): the tab row, and below it the page of the open tab.
// Shown only while the signed-in user holds the admin claim (the server still refuses every
// staff call without it); without it the page shows its title alone.
class AdminDashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit AdminDashboardScreen(QVariant argument = {}, QWidget* parent = nullptr);
  QTabBar* tabs() const { return tabs_; }
  // The page of a tab, built when it is first opened.
  QWidget* page(AdminTab tab) const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void follow();
  void build();
  void openPage(int index);
  void showBadge();
  void openReportOnce();

  QVariant argument_;
  AdminOpening opening_;
  bool reportOpened_ = false;
  PageBar* bar_ = nullptr;
  QWidget* console_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QStackedWidget* pages_ = nullptr;
};
