#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// What the cloud client keeps on the device for one account: its cached documents and
// its queue of writes not yet sent. An account being erased holds its queue, so that
// no write queued earlier re-creates a record after the server erased it, and then
// forgets all of it. The runner's document store implements it and registers it in
// PluginRegistry; it runs on the UI thread.
class AccountCache {
 public:
  virtual ~AccountCache() = default;
  // From now on no queued write of `uid` is sent; completes once none is on its way.
  virtual QCoro::Task<void> holdWrites(QString uid) = 0;
  // Sending goes on as before.
  virtual void releaseWrites(QString uid) = 0;
  // Drops the account's queued writes (their writers fail with "cancelled") and its
  // cached documents, and removes its local database. Fails with std::runtime_error
  // when the folder could not be removed.
  virtual QCoro::Task<void> forget(QString uid) = 0;
  // Whether anything of `uid` is still kept (its local database exists).
  virtual bool holds(const QString& uid) const = 0;
};
