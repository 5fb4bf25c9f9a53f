#pragma once

#include "core/runtime/clock.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

// The identifier of the assistant's current turn (a UUID text), sent as the gateway's
// "turn" query parameter; none until the first turn. The assistant sets it when a turn
// starts; the gateway client reads it as each request is built.
std::optional<QString> currentGatewayTurn();
void setCurrentGatewayTurn(std::optional<QString> turn);

// The text of a model reply: never empty, trimmed.
struct GeminiTextReply {
  QString text;
  bool operator==(const GeminiTextReply&) const = default;
};

// The pair of page readers the assistant's document tools use: each takes a page as
// Base64 and its MIME type and answers a JSON object. Closing `client` (when given) ends the
// reading's request at once: a caller that stops waiting closes it, so no reading runs on
// unwatched to the gateway's own limit.
struct PageReaders {
  using Reader = std::function<QCoro::Task<Json>(QString base64, QString mimeType, std::shared_ptr<HttpClient> client)>;
  Reader layout;  // {"handwritten", "title", "html"}
  Reader data;    // {"handwritten", "title", "sections": [...]}
  // The readers through GeminiService::instance(), made once.
  static const PageReaders& live();
};

// One-shot requests to Gemini models through the AI gateway (the cloud function
// "aiGateway"): short texts, compact JSON, the simple assistant's answer, and readings of
// pictures and PDF pages. Every call needs a signed-in cloud user and reads the user, the
// ID token and the current turn anew. Failures: AiUsageError (not signed in, expired
// session, empty reply), AiFormatError (a reply that cannot be read), AppHttpError (a
// time-out, no connection) and AssistantGatewayException (a refused call).
class GeminiService {
 public:
  static inline const QString kTextModel = QStringLiteral("gemini-3.1-flash-lite");
  static inline const QString kFallbackModel = QStringLiteral("gemini-3.5-flash-lite");
  static inline const QString kVisionModel = QStringLiteral("gemini-3.5-flash-lite");
  static constexpr std::chrono::milliseconds kTextTimeout{30000};
  static constexpr std::chrono::milliseconds kShortVisionTimeout{45000};
  static constexpr std::chrono::milliseconds kLongVisionTimeout{110000};
  // The most of a gateway reply that is read.
  static constexpr qint64 kMaxReplyBytes = 8 << 20;

  static GeminiService& instance();

  bool isAvailable() const;
  QCoro::Task<GeminiTextReply> generateText(int maxOutputTokens, QString prompt, QString systemText);
  QCoro::Task<GeminiTextReply> generateJson(QString prompt);
  QCoro::Task<GeminiTextReply> answerAssistantQuestion(QString question);
  // The answer as a stream: exactly one item, the text of answerAssistantQuestion, then
  // the end; a failure ends it with that failure (thrown by the task).
  QCoro::Task<void> ask(QString question, std::function<void(const QString&)> onItem);
  // Closing `client` (when given) ends the reading's request at once.
  QCoro::Task<Json> extractFromImage(QString base64, QString documentKind, QString mimeType,
                                     std::shared_ptr<HttpClient> client = {});
  // A picture read with the caller's own instruction (the time-out follows the output size).
  QCoro::Task<Json> extractWith(QString base64, QString mimeType, QString instruction, int maxOutputTokens);
  QCoro::Task<Json> pageDataFromImage(QString base64, QString mimeType, std::shared_ptr<HttpClient> client = {});
  QCoro::Task<Json> pageLayoutFromImage(QString base64, QString mimeType, std::shared_ptr<HttpClient> client = {});

  // The instruction sent for a document kind (the kill-sheet text for any unknown kind).
  static QString extractionInstruction(const QString& documentKind);
  static QString assistantSystemText();
  static QString pageDataInstruction();
  static QString pageLayoutInstruction();
  // The reply text of a decoded gateway reply; AiUsageError when it holds none.
  static GeminiTextReply textReply(const Json& reply);

  // Tests: the timers the time-outs run on (the process-wide ones unless set).
  void setTimers(Timers* timers) { timers_ = timers; }

 private:
  GeminiService() = default;
  Timers& timers() const { return timers_ ? *timers_ : Timers::instance(); }
  QCoro::Task<Json> postGateway(QString model, Json body, std::chrono::milliseconds timeout,
                                std::shared_ptr<HttpClient> client = {});
  QCoro::Task<GeminiTextReply> generate(QString prompt, QString systemText, int maxOutputTokens,
                                        std::optional<QString> mimeType);
  QCoro::Task<Json> extract(QString base64, QString mimeType, QString instruction, int maxOutputTokens,
                            std::shared_ptr<HttpClient> client);
  Timers* timers_ = nullptr;
};
