#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

// The preference that held an account's live trip-sheet view; removed with the account.
class TripViewPref {
 public:
  static QString keyFor(const QString& owner);
  // Never fails.
  static QCoro::Task<void> forget(QString owner);
};
