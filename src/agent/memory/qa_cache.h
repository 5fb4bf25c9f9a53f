#pragma once

// Vetted, generic answers to the drilling questions many users ask, answered without a
// model when a question carries no values of the user's own and no files; and the
// promoter that turns often-asked questions into entries.

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class DocumentStore;
class Timers;

struct CacheResult {
  QString answer;
  bool autoPromoted = false;
  bool operator==(const CacheResult&) const = default;
};

class QACache {
 public:
  static constexpr std::chrono::seconds kLimit{10};

  explicit QACache(DocumentStore* store = nullptr, Timers* timers = nullptr) : store_(store), timers_(timers) {}

  // Loads the active entries that have not expired into the shared list; a failure
  // empties it. Never fails.
  QCoro::Task<void> preload();
  // Whether the cache may answer: no files, no figure with a unit, no fact of the user's.
  static bool mayAnswer(const QString& question, bool filesAttached);
  // The first entry, not under review, all of whose keywords stand in the question as
  // words of their own.
  static std::optional<CacheResult> lookup(const QString& question);
  static bool isExpired(const Json& entry, const QDateTime& at);

  static int loadedCount();  // -1 before the first load
  static void resetForTesting();
  // Tests and benchmarks: the shared list from these entry maps.
  static void setEntriesForTesting(const std::vector<Json>& entries);

 private:
  friend class CachePromoter;
  DocumentStore* store() const;
  Timers& timers() const;
  DocumentStore* store_;
  Timers* timers_;
};

class CachePromoter {
 public:
  static constexpr int kMinFrequency = 3;
  static constexpr int kSpacingHours = 24;

  // `generate` sends the prompt to the small model and answers its reply text
  // (GeminiService::generateJson by default).
  using Generate = std::function<QCoro::Task<QString>(QString prompt)>;
  explicit CachePromoter(QACache& cache, Generate generate = {});

  QCoro::Task<void> runPromotion();  // never fails
  static QString prompt(const QString& question, const QString& lastAnswer);

 private:
  QCoro::Task<Json> generateCacheEntry(QString question, QString lastAnswer);
  QACache& cache_;
  Generate generate_;
};
