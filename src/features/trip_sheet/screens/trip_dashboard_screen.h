#pragma once

// The set-up page of the advanced trip sheet, route "/trip_sheet": the well header, the
// operation and condition the trip starts with, the string as a list of components (add,
// edit, remove, or take a string saved in BHA & Tallies) and one main button that
// generates the rows or, once readings exist, opens the live sheet. Every change goes to
// the app-wide trip controller; the page keeps no copy of the document.

#include "features/trip_sheet/models/trip_models.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

class GeneralInfoWidget;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class SheetAppBar;
class TripController;
class TripWorkspace;

class TripDashboardScreen : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kRoute = QStringLiteral("/trip_sheet");
  static inline const QStringList kComponentTypes = {QStringLiteral("Drill Collar"), QStringLiteral("Heavy Weight DP"),
                                                     QStringLiteral("Drill Pipe"), QStringLiteral("Casing/Tubing"),
                                                     QStringLiteral("Others")};

  explicit TripDashboardScreen(TripController& controller, QWidget* parent = nullptr);
  ~TripDashboardScreen() override;

  TripController& controller() const { return controller_; }
  const std::shared_ptr<TripWorkspace>& workspace() const { return workspace_; }

  // ---- flows ----
  QCoro::Task<void> addComponent();
  QCoro::Task<void> editComponent(int index);
  QCoro::Task<void> importString();
  QCoro::Task<void> generate();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void build();
  void retranslate();
  void refresh();
  QWidget* tile(int index, const TripComponent& c);
  void run(QCoro::Task<void> task);

  TripController& controller_;
  std::shared_ptr<TripWorkspace> workspace_;
  SheetAppBar* bar_ = nullptr;
  GeneralInfoWidget* info_ = nullptr;
  QLabel* infoTitle_ = nullptr;
  QLabel* configTitle_ = nullptr;
  QLabel* opCaption_ = nullptr;
  QLabel* condCaption_ = nullptr;
  QRadioButton* rih_ = nullptr;
  QRadioButton* pooh_ = nullptr;
  QRadioButton* dry_ = nullptr;
  QRadioButton* wet_ = nullptr;
  QLabel* stringTitle_ = nullptr;
  QLabel* length_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* fromTallies_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listBox_ = nullptr;
  QPushButton* generate_ = nullptr;
};
