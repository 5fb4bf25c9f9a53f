#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>

// Counts of named events and sums of named timings, held in memory and sent to the
// cloud function "appStats" every 120 seconds and when the app goes to the background.
// Sums that fail to go out stay for the next send. At most 80 names are held (counts
// and timings together); a held name always grows. Never throws, never shows anything.
class AppStats : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxNames = 80;
  static constexpr int kMaxNameLength = 60;
  static constexpr std::chrono::seconds kFlushEvery{120};
  static constexpr std::chrono::seconds kTimeout{15};

  struct Timing {
    long long ms = 0;
    long long samples = 0;
    bool operator==(const Timing&) const = default;
  };

  static AppStats& instance();

  void count(const QString& name, long long amount = 1);
  void time(const QString& name, std::chrono::microseconds duration);
  // Lower case; each run of characters other than a-z, 0-9 and "_" becomes one "_", runs
  // of "_" one; no "_" at either end; empty → "unknown"; cut to 60.
  static QString nameFor(const QString& name);

  // Once: the 120-second timer, the lifecycle, and "app_open".
  void start();
  QCoro::Task<void> flush();
  // Paused or hidden: the sums go out.
  void onLifecycle(Qt::ApplicationState state);

  bool isSending() const { return sending_; }
  const std::map<QString, long long>& counts() const { return counts_; }
  const std::map<QString, Timing>& timings() const { return timings_; }
  // The body posted to "appStats".
  static Json body(const std::map<QString, long long>& counts, const std::map<QString, Timing>& timings);

  void resetForTesting();

 private:
  AppStats() = default;
  bool _room(const QString& name) const;
  std::map<QString, long long> counts_;
  std::map<QString, Timing> timings_;
  bool sending_ = false;
  bool started_ = false;
  quint64 timer_ = 0;
};

// Once per UTC day, tells the cloud function "appPresence" that the app was used on
// this device, with the platform, the locale's country and the number of days so far.
// A failed send is tried again at the next start or return to the foreground.
class AppPresence : public QObject {
  Q_OBJECT
 public:
  static inline const QString kLastDayKey = QStringLiteral("presence_last_day_v1");
  static inline const QString kDaysKey = QStringLiteral("presence_days_v1");
  static constexpr std::chrono::seconds kTimeout{15};

  static AppPresence& instance();
  // Once: follows the lifecycle and pings.
  void start();
  QCoro::Task<void> ping();
  // Back in the foreground: ping.
  void onLifecycle(Qt::ApplicationState state);

  // The current UTC date, "2026-03-01".
  static QString today();
  static Json body(long long dayCount);
  // The country code of the platform's locale ("" when it names none); tests replace it.
  static QString country();
  static void setCountrySource(std::function<QString()> source);

  void resetForTesting();

 private:
  AppPresence() = default;
  bool started_ = false;
  bool busy_ = false;
  Qt::ApplicationState last_ = Qt::ApplicationActive;
};
