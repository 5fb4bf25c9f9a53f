#pragma once

// Reports about answers that went wrong or that the user judged, one record each in
// "assistant_reports" for staff to read: the user's own reports and ratings always, the
// problems the assistant noticed by itself only while the user lets it help improve.
// Also the short transcript that goes with a report and the reply markup made readable.

#include "core/utils/json_fwd.h"
#include "core/utils/json_value.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class TurnProblem { looped, slow, tooShort, askedAgain, failed, noticed, userReport };
QString turnProblemName(TurnProblem p);

struct TranscriptEntry {
  QDateTime at;
  QString role;  // "user", "vessio" or "step"
  QString text;
};

struct AssistantReport {
  QString answer, model;
  TurnProblem problem = TurnProblem::noticed;
  QString question, title;
  int attempts = 0;
  QString comment;
  long long durationMs = 0;
  std::optional<int> rating;
  QString reason;
  QStringList signalNames;
  int toolSteps = 0;
  std::optional<JsonValue> trace;
  QList<TranscriptEntry> transcript;
};

class AssistantReports {
 public:
  // Writes the record through the registered document store for the signed-in user;
  // never fails (a failure is logged as "Vessio report not sent: ...").
  static QCoro::Task<void> send(AssistantReport report);
  // The record as written (without the server time's transform resolved).
  static Json recordOf(const AssistantReport& report, const QString& uid);
  // The last 40 non-blank entries, texts cut to 1500.
  static Json transcriptOf(const QList<TranscriptEntry>& chat);
  static QString readable(const QString& reply);
};

// The result card of a screen task as text for sharing, and the small helpers of the
// service's background work over the model history.
namespace task_results {
// None without a tool or a result.
std::optional<QString> exportText(const QString& tool, const Json& result, const QDateTime& now);
// The task card's number form: below 1 in size (not 0) 4 significant digits, else 2 decimals.
QString cardNumber(double v);
// "mud_weight_original" -> "Mud Weight Original".
QString labelOf(const QString& key);
// The plain text of a model-history content: a text trimmed, or the non-empty text blocks.
QString plainTextContent(const Json& content);
// The part of the history from `learnedTo` as "USER:"/"ASSISTANT:" lines, or none when
// there are 3 new entries or fewer.
std::optional<QString> sessionToLearn(const Json& history, int learnedTo);
// The keys whose values a saved result also keeps as the user's facts, in order.
const QStringList& factKeys();
}  // namespace task_results
