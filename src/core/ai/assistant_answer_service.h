#pragma once

#include "core/runtime/clock.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class HttpClient;

// A source of a knowledge answer (only https addresses are kept).
struct AnswerSource {
  QString title;
  QString url;
  bool operator==(const AnswerSource&) const = default;
};

// How well a knowledge answer is backed.
enum class AnswerConfidence { sourced, established, includesEstimates };
// "AnswerConfidence.sourced" and so on.
QString answerConfidenceText(AnswerConfidence c);

// The question asks to act in the app: the assistant carries it out with its app tools.
struct AppTaskAnswer {
  bool operator==(const AppTaskAnswer&) const = default;
};

struct KnowledgeAnswer {
  std::optional<QString> mode;
  std::optional<QString> modeNote;
  QString answer;  // trimmed, never empty
  QList<AnswerSource> sources;
  std::optional<AnswerConfidence> confidence;
  std::optional<QString> basis;
  bool fromMemory = false;
  std::optional<QString> memoryId;
  std::optional<QString> memoryKey;
  bool operator==(const KnowledgeAnswer&) const = default;
};

using AssistantAnswer = std::variant<AppTaskAnswer, KnowledgeAnswer>;

struct StepEvent {
  QString text;
  bool operator==(const StepEvent&) const = default;
};
struct ResultEvent {
  AssistantAnswer answer;
  bool operator==(const ResultEvent&) const = default;
};
struct ErrorEvent {
  int status = 502;
  QString error;
  bool operator==(const ErrorEvent&) const = default;
};
using AnswerStreamEvent = std::variant<StepEvent, ResultEvent, ErrorEvent>;

// Cuts a byte stream into lines at LF (a CR before it is dropped). A character split
// between pieces is put back together, and each byte is looked at once, whatever the
// pieces. A line may hold at most kMaxLine bytes: past that the reader stops for good.
class NdjsonLines {
 public:
  static constexpr qsizetype kMaxLine = 8 << 20;
  // Calls `onLine` for every line the piece completes, in order, until it answers false.
  // False when the reader stopped (a line too long, or `onLine` said so).
  bool feed(QByteArrayView piece, const std::function<bool(QByteArrayView line)>& onLine);
  // The last line when the stream ends without a final LF.
  bool finish(const std::function<bool(QByteArrayView line)>& onLine);
  bool overflowed() const { return overflowed_; }
  qsizetype pending() const { return buffer_.size() - start_; }

 private:
  QByteArray buffer_;
  qsizetype start_ = 0;  // where the unfinished line begins
  qsizetype scan_ = 0;   // bytes before this hold no LF
  bool overflowed_ = false;
  bool stopped_ = false;
};

// The client of the assistant's knowledge pipeline: "assistantAnswer" (a question,
// answered as streamed steps and a result), "rateAnswer" and "assistantSessionEnd".
// Each question runs on a client of its own (or the caller's), closed when the question ends.
class AssistantAnswerService {
 public:
  static constexpr std::chrono::milliseconds kFastLimit{75000};
  static constexpr std::chrono::milliseconds kSlowLimit{300000};
  static constexpr qint64 kMaxWholeAnswer = 8 << 20;

  static AssistantAnswerService& instance();

  // Fails with AiUsageError (nobody signed in), AppHttpError (a time-out: 75 s in mode
  // "fast", 300 s otherwise; no connection), AssistantGatewayException (a refused call or a
  // streamed error line) or AiFormatError (a reply that cannot be read, a stream that ended
  // early, a line past NdjsonLines::kMaxLine). On `client` when given (closing it ends the
  // question as a network error), else on a client of its own.
  QCoro::Task<AssistantAnswer> ask(QString brainContext, QString conversation, QString mode,
                                   std::function<void(const QString&)> onStep, QString question,
                                   std::shared_ptr<HttpClient> client = nullptr);
  // Nothing without a signed-in user; a failure of the post is passed on.
  QCoro::Task<void> rate(std::optional<QString> memoryId, std::optional<QString> memoryKey, int rating);
  QCoro::Task<void> endSession(QString conversation, int messageCount);

  // An answer object; AiFormatError for an empty answer or members of the wrong kind.
  static AssistantAnswer parse(const Json& answer);
  // One streamed line, or none for a line to skip. AiFormatError for a result whose
  // answer object cannot be read.
  static std::optional<AnswerStreamEvent> parseStreamLine(QByteArrayView line);

  void setTimers(Timers* timers) { timers_ = timers; }

 private:
  AssistantAnswerService() = default;
  Timers& timers() const { return timers_ ? *timers_ : Timers::instance(); }
  Timers* timers_ = nullptr;
};
