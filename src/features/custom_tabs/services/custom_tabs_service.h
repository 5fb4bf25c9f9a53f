#pragma once

#include "core/files/file_delivery.h"
#include "core/utils/coded_error.h"
#include "features/custom_tabs/models/custom_tab.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A failure of the custom tabs service; `message` is shown to the user unchanged.
class CustomTabException : public CodedError {
 public:
  using CodedError::CodedError;
};

// A tab of "shared_custom_tabs", which staff review.
struct SharedCustomTab {
  QString id;
  CustomTab tab;
  QString ownerName;
  QString ownerEmail;
  bool installed = false;
  std::optional<QDateTime> createdAt;  // local time
};

// One live stream of the service: it delivers while it lives and ends its store listener
// when it is deleted (with its context, or by hand).
class TabSubscription : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~TabSubscription() override;
  // The uid whose collection it follows now; empty when it follows none.
  const QString& followedUid() const { return uid_; }

 private:
  friend class CustomTabsService;
  quint64 listener_ = 0;
  bool hasListener_ = false;
  QString uid_;
  std::function<void()> restart_;
};

// Where custom tabs meet the cloud: the signed-in user's tabs ("users/<uid>/custom_tabs"),
// the shared tabs, the "customTabCreate" function that creates every tab, and tab files.
// Holds no state of its own.
class CustomTabsService {
 public:
  static constexpr std::chrono::seconds kCreateTimeout{30};
  // The function answers {"id"} (or a short error): anything past this is refused.
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024;
  static constexpr int kSharedLimit = 200;
  static constexpr qint64 kMaxFileBytes = 1024 * 1024;

  static CustomTabsService& instance();
  virtual ~CustomTabsService();

  // The new tab's identifier. Throws CustomTabException.
  QCoro::Task<QString> create(CustomTab tab, bool imported = false);
  QCoro::Task<QString> installShared(QString sharedId);
  // Store errors pass through; nothing happens with nobody signed in.
  QCoro::Task<void> update(CustomTab tab);
  QCoro::Task<void> remove(QString id);
  QCoro::Task<void> deleteShared(QString sharedId);

  using TabsListener = std::function<void(const std::vector<CustomTab>&)>;
  using TabListener = std::function<void(const std::optional<CustomTab>&)>;
  using SharedListener = std::function<void(const std::vector<SharedCustomTab>&)>;
  // The user's tabs, oldest first, for as long as `context` lives. Before the cloud client is
  // ready it first delivers an empty list; with nobody signed in one empty list. It follows
  // the account: after a switch of user it delivers the new user's tabs (none when signed
  // out). A stored tab that cannot be read is left out with a log line.
  TabSubscription* watchTabs(QObject* context, TabsListener onTabs);
  // One tab; none when it does not exist or nobody is signed in.
  TabSubscription* watchTab(QObject* context, QString id, TabListener onTab);
  // The 200 newest shared tabs; a list that cannot be read (no staff right, no connection)
  // tells `onError` why, in the store's own words.
  using FailureListener = std::function<void(const QString& message)>;
  TabSubscription* watchShared(QObject* context, SharedListener onShared, FailureListener onError = {});

  // Asks where to save the tab's file and writes it.
  QCoro::Task<DeliveryResult> exportTab(CustomTab tab);
  // The tab in the bytes of an export file (its identifier empty). Throws
  // CustomTabFormatError for anything that is not one, files over 1 MiB included.
  CustomTab parseFile(const QByteArray& bytes) const;
  // "Mud/weight new!" -> "Mudweight new.kestrove-tab.json".
  static QString exportFileName(const QString& tabName);

 private:
  CustomTabsService();
  QCoro::Task<Json> _post(QString function, Json body);
  static std::optional<QString> _collection();
  void _start(TabSubscription* sub, std::function<void(TabSubscription*)> begin);
};
