#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class DocumentStore;

namespace admin {

// The app's error records of one kind: one feature and one message as the error reporter
// counts repeats (its first 160 characters, volatile parts masked).
struct ErrorGroup {
  QString feature;
  QString message;
  int count = 0;
  QStringList users{}, platforms{}, versions{};
  std::optional<QDateTime> lastSeen{};
  QString stack{};
  QString context{};
  QStringList routes{}, windows{}, panels{};
  QString after{};
  QStringList builds{};
  bool localOnly = true;  // every stack points at a local test build

  QStringList whereLines() const;
};

// Error rows newest first into groups, most frequent first. A row whose "timestamp" is not
// a store time is left out with a logged line and counted in `skipped`.
std::vector<ErrorGroup> groupErrors(const std::vector<Json>& rows, int* skipped = nullptr);

// What went wrong for users over a range of whole local days: error groups, assistant
// reports and "Contact us" messages; fixed once built.
class ProblemReport {
 public:
  ProblemReport(const std::vector<Json>& errorRows, QDateTime start, const std::vector<Json>& suggestionRows,
                std::vector<Json> reportRows, QDateTime end);

  const QDateTime& start() const { return start_; }
  const QDateTime& end() const { return end_; }
  const std::vector<ErrorGroup>& errors() const { return errors_; }
  int errorCount() const { return errorCount_; }
  int skipped() const { return skipped_; }  // error rows left out for a bad time
  const std::vector<Json>& reports() const { return *reports_; }
  const std::vector<Json>& messages() const { return *messages_; }

  bool isEmpty() const;
  QString summary() const;
  QString rangeLabel() const;
  QString toText() const;

  // A record's time as local time: a store time, or none.
  static std::optional<QDateTime> timeOf(const Json& record, const char* key);

 private:
  QDateTime start_, end_;
  std::vector<ErrorGroup> errors_;
  int errorCount_ = 0;
  int skipped_ = 0;
  std::shared_ptr<const std::vector<Json>> reports_, messages_;
};

// The three collections read together over [start, end + 24 h), newest first, 1,000 each.
QCoro::Task<ProblemReport> loadProblems(DocumentStore& store, QDateTime start, QDateTime end);

// "…" after the first n characters of a longer text.
QString clipped(const QString& text, int n);

}  // namespace admin
