#pragma once

#include "core/utils/json_fwd.h"
#include "features/admin/services/account_action.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PageBar;
class QLabel;
class QToolButton;
class QVBoxLayout;

// One account as "adminLookupUser" answers it: the whole object, read when asked.
class AdminUserRecord {
 public:
  explicit AdminUserRecord(Json object);
  QString uid() const;
  QString email() const;
  bool isAdmin() const;
  bool suspended() const;
  std::optional<QString> createdAt() const;
  std::optional<QString> lastSignIn() const;
  double monthToDateUsd() const;
  long long monthToDateRequests() const;
  const Json& raw() const { return *object_; }

  // The rows under the card: label and value.
  std::vector<std::pair<QString, QString>> details() const;
  // "Copy all details".
  QString allDetailsText() const;

 private:
  std::shared_ptr<const Json> object_;
};

// The page of one account, looked up by its e-mail: who it is, its AI cost this month,
// the AI-access override and the six account actions.
class AdminUserDetailScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCallSeconds = 120;  // a silent server never keeps the page busy for good

  explicit AdminUserDetailScreen(QString email, QWidget* parent = nullptr);
  ~AdminUserDetailScreen() override;

  const std::optional<AdminUserRecord>& record() const { return record_; }
  const QString& errorText() const { return error_; }
  bool isBusy() const { return busy_; }

  QCoro::Task<void> lookup();
  QCoro::Task<void> applyAiAccess();
  QCoro::Task<void> runAction(AccountAction action);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void rebuild();
  void copy(const QString& text, const QString& what);

  QString email_;
  std::optional<AdminUserRecord> record_;
  QString error_;
  bool busy_ = false;
  bool looked_ = false;
  PageBar* bar_ = nullptr;
  QToolButton* copyAll_ = nullptr;
  QToolButton* reload_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};
