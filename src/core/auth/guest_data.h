#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The guest's records of the four cloud collections, kept in the preferences
// under "guest_data_" + collection as one JSON object of id -> record.
class GuestData {
 public:
  static inline const QString kPrefix = QStringLiteral("guest_data_");
  static const QStringList& collections();  // "mud_pumps", "mud_tanks", "datasheets", "user_settings"

  static bool allows(const QString& collection);
  // Records in stored order, each a copy with "id" set; empty for a refused collection.
  static std::vector<Json> list(const QString& collection);
  // The "user_settings" record of `key` with "id" set, or none.
  static std::optional<Json> get(const QString& key);
  // Merge-writes a record. False when the collection is refused or the store failed.
  static bool set(const QString& collection, const QString& id, const Json& data);
  // Removes one record; writes only when one was removed. False when the store failed.
  static bool remove(const QString& collection, const QString& id);
  // The data reduced to what JSON holds (non-finite numbers become null); never fails.
  static Json jsonSafe(const Json& data);

  static Json readCollection(const QString& collection);  // id -> record; corrupt entries read as empty
  static bool writeCollection(const QString& collection, const Json& records);  // empty removes the entry
};

// Finding the guest's work and handing it to an account.
class GuestWork {
 public:
  // Stores one record in the account; answers true only once the write is confirmed.
  // Throwing counts as not stored.
  using Upload = std::function<QCoro::Task<bool>(QString collection, QString id, Json record)>;

  static bool hasAny();  // never fails: false after logging
  static bool draftHasContent(const std::optional<QString>& storedDraft);

  struct ClaimResult {
    int draftsMoved = 0;
    int recordsMoved = 0;
    int recordsKept = 0;  // not confirmed: still on the device, claimed again next time
  };
  // keep: moves drafts to `uid` and uploads the records, deleting each guest
  // record only after its upload was confirmed; !keep: discards all guest work.
  // Failures outside a single record (the store refusing a removal) throw.
  static QCoro::Task<ClaimResult> claim(QString uid, bool keep, Upload upload);
};

class ChangeNotifier;
class QWidget;

class GuestMode {
 public:
  // Saves pending drafts, discards all guest work and the pending task.
  static QCoro::Task<void> clearData();
  // The settings menu's action: asks first; on yes clears the data, makes every
  // owner listener reload, and opens "/auth_gate" in place of the whole stack.
  // Answers whether the data were cleared.
  static QCoro::Task<bool> clearFromMenu(QPointer<QWidget> menu);
  // Replaces the confirmation (tests); nullptr restores the dialog.
  using Confirm = std::function<QCoro::Task<bool>(QWidget* parent)>;
  static void setConfirm(Confirm confirm);
  static QCoro::Task<bool> confirmDialog(QWidget* parent);
  static inline bool authScreenOpen = false;
  // Tells whoever shows something only beside the login and sign-up screens (the
  // assistant's button) that `authScreenOpen` changed.
  static ChangeNotifier& authScreenChanges();
};
