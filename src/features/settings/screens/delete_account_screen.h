#pragma once

#include "core/widgets/progress_ring.h"
#include "features/settings/services/account_deletion.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// The page that erases the signed-in account: what will be removed, an explicit
// confirmation, and the delete button, which runs AccountDeletion. On success the
// whole stack becomes the auth gate and a snack bar says what happened; a page left
// while the deletion runs lets it finish and shows nothing.
class DeleteAccountScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DeleteAccountScreen(QWidget* parent = nullptr);

  bool isBusy() const { return busy_; }
  bool isConfirmed() const { return confirmed_; }
  // Runs the deletion (the delete button's action); completes when it has ended.
  QCoro::Task<void> deleteAccount();

 protected:
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void retranslate(const AppLocalizations& l);
  void applyLook();
  void refresh();

  bool confirmed_ = false;
  bool busy_ = false;
  std::optional<DeletionResult> error_;  // the failure shown above the buttons

  QLabel* title_ = nullptr;
  QWidget* warning_ = nullptr;
  QLabel* warningIcon_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* intro_ = nullptr;
  QList<QLabel*> items_;
  QList<QLabel*> itemIcons_;
  QLabel* receipt_ = nullptr;
  QCheckBox* confirm_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* delete_ = nullptr;
  ProgressRing* ring_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
