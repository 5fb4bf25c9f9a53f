#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QSize>
#include <QString>
#include <functional>
#include <optional>

// The app's error records in the cloud collection "app_errors". The same
// feature and masked message is sent at most once in 10 minutes, at most 30
// reports per run; before the cloud client is ready up to 10 wait in a queue.
// E-mail addresses and tokens are scrubbed from every text before it is keyed
// or sent. Never throws, never shows anything.
class ErrorReporter {
 public:
  static constexpr int kMaxPerRun = 30;
  static constexpr int kQueueLimit = 10;
  static constexpr int kKeyChars = 160;
  static constexpr qint64 kRepeatSeconds = 600;
  static constexpr qint64 kBurstSeconds = 300;

  // What the reporter reads of the rest of the app; each may be unset.
  struct Hooks {
    std::function<QString()> routeText;                     // the open routes, joined by " › "
    std::function<std::optional<QSize>()> windowSize;       // logical size of the first window
    std::function<std::optional<QString>()> panelState;     // "open" / "closed" of the assistant panel
    std::function<void(const QString& counter)> countStat;  // usage statistics
    std::function<QString()> appVersion;                    // version + "+" + build number
    std::function<QString()> pendingFile;  // where a report made as the process ends waits for the next start
  };
  static Hooks& hooks();
  static void setPanelState(std::function<std::optional<QString>()> hook) { hooks().panelState = std::move(hook); }

  // Hooks Qt's critical/fatal messages and uncaught exceptions; once per process.
  static void install();
  static void report(const QString& error, const std::optional<QString>& stack, const QString& feature,
                     const std::optional<QString>& context = std::nullopt);
  // Sends the queued records in order, one after another, and empties the queue.
  static QCoro::Task<void> flushPending();

  // A failure that ends the process cannot wait for a send: its record is written at once
  // to the pending file (at most kQueueLimit records wait there), and the next start queues
  // it like any other report. Never throws.
  static void writePending(const QString& error, const QString& feature);
  // Moves the records left by the previous run into the queue; called by install().
  static void queuePendingFromLastRun();

  static QString scrub(const QString& text);         // e-mail addresses, bearer and ID tokens
  static QString plainMessage(const QString& text);  // volatile parts masked
  static QString keyFor(const QString& feature, const QString& message);
  static Json where();
  static QString clip(const QString& text, int limit) { return text.left(limit); }

  static int queuedCount();
  static void resetForTesting();

 private:
  static std::optional<QString> _burstStartedBy(const QString& masked, const QDateTime& now);
  static QCoro::Task<void> _send(Json record);
};
