#pragma once

#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class DocumentStore;

// The signed-in user's records in the cloud document store, under
// "users/<uid>/<collection>/<id>"; for nobody signed in, the guest's records on
// the device. Reads never throw (empty on failure); writes and deletes never
// throw and answer whether the write was confirmed.
class FirestoreService {
 public:
  // The five collections whose new records get one retry after a token refresh.
  static bool retriesRefusedCreate(const QString& collection);

  QCoro::Task<std::vector<Json>> getCollectionData(QString collection);
  // The same read, telling a failure apart from an empty collection: none when the cloud
  // read failed (logged as getCollectionData logs it). A guest's list never fails.
  QCoro::Task<std::optional<std::vector<Json>>> tryGetCollectionData(QString collection);
  // A "user_settings" record with "id", or none.
  QCoro::Task<std::optional<Json>> getDocument(QString key);
  // The same read, telling a read that failed (logged as getDocument logs it) from a record
  // that does not exist, for callers that must not write over what they could not read.
  struct SettingRead {
    std::optional<Json> document;
    bool failed = false;
  };
  QCoro::Task<SettingRead> readSetting(QString key);
  // Merge-writes; true once the store (or the guest store) confirmed the write.
  QCoro::Task<bool> setDocument(QString collection, QString id, Json data);
  QCoro::Task<bool> deleteDocument(QString collection, QString id);
  // The simple AI screen's error record in "app_errors"; nothing while signed out.
  QCoro::Task<void> logGlobalError(QString message);

  // "users/<uid>/<collection>", or none when not ready or nobody is signed in.
  std::optional<QString> userSubcollection(const QString& collection) const;

  // The upload that claiming guest work into account `uid` uses: a cloud write
  // only (never the guest store), true only when it was confirmed for that
  // signed-in account within kClaimConfirmWait (offline, a write stays queued but
  // is not confirmed, so the guest record is kept).
  static std::function<QCoro::Task<bool>(QString, QString, Json)> claimUpload(QString uid);

  enum class SetOutcome { Written, Refused, Failed };
  static constexpr std::chrono::seconds kClaimConfirmWait{30};

 private:
  std::optional<QString> _userDoc() const;
  static QCoro::Task<bool> _cloudSet(DocumentStore* store, QString path, QString collection, Json data);
  static QCoro::Task<bool> _claimUploadStep(QString uid, QString collection, QString id, Json record);
  static QCoro::Task<SetOutcome> _trySet(DocumentStore* store, QString path, Json data);
};
