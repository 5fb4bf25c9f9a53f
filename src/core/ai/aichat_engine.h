#pragma once

#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class HttpClient;

// A failure of the AI chat engine: the engine's code ("internal", "unauthorized",
// "not_found", "connection", "file_gone", "bad_request", ...), its message, the HTTP
// status (0 when none) and whether the same request may succeed again.
class AiChatEngineException : public std::runtime_error {
 public:
  AiChatEngineException(QString code, QString message, int status, bool retryable);
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  int status() const { return status_; }
  bool retryable() const { return retryable_; }
  // "AI chat engine: <code> (<status>) <message>"
  QString text() const;

  static AiChatEngineException fromResponse(int status, const QByteArray& body);
  static AiChatEngineException fromEvent(const Json& event);

 private:
  QString code_, message_;
  int status_;
  bool retryable_;
};

// The engine's base address: the build setting KESTROVE_AICHAT_ENGINE_URL, an https
// origin with its trailing "/" removed. In emulator mode a test may point it at a
// loopback http address; any other address is refused (empty).
namespace AiChatEndpoints {
QString baseUrl();
// Tests: the stand-in's base (loopback http, emulator mode only); empty restores the build's.
bool setBaseUrlForTesting(const QString& base);
// The hosts besides the engine's own that `download` may fetch from: the build setting
// KESTROVE_AICHAT_FILE_HOSTS (blank-separated), plus any set here for tests.
QStringList fileHosts();
void setFileHostsForTesting(const QStringList& hosts);
}  // namespace AiChatEndpoints

// Cuts a server-sent-event body into events: blocks end at a blank line, "data:" lines
// are joined with LF and read as a JSON object (anything else gives no event), comment
// and other field lines are skipped. CR LF and lone CR count as LF, also when split
// between pieces. Each byte is looked at a bounded number of times whatever the pieces,
// and only the unfinished block is kept, at most kMaxBlock bytes.
class AiChatSseParser {
 public:
  static constexpr qsizetype kMaxBlock = 8 << 20;
  // The events the piece completes, in order. Throws AiChatEngineException: code
  // "stream_too_large" past kMaxBlock, "bad_encoding" for a block that is not UTF-8.
  QList<Json> add(QByteArrayView piece);
  qsizetype pending() const { return buffer_.size() - start_; }

  // One block's event, or none.
  static std::optional<Json> parseBlock(QByteArrayView block);

 private:
  QByteArray buffer_;    // the body with line ends made LF
  qsizetype start_ = 0;  // where the unfinished block begins
  qsizetype scan_ = 0;   // no blank line ends before this
  bool lastWasCr_ = false;
};

// A table read from a photo or a page, as the assistant's readings keep it.
struct ReadingTable {
  QString id;
  QStringList headers;
  QList<QStringList> rows;
  bool operator==(const ReadingTable&) const = default;
};

// Two members of an engine message body.
namespace AiChatTurn {
struct Said {
  bool fromUser = false;
  QString text;
};
// {"role", "text"} of each non-blank message, trimmed, at most 20000 characters each.
Json history(const QList<Said>& messages);
// The facts note and the reading tables as text for the engine, at most 7500
// characters; none when there is nothing.
std::optional<QString> handOffSheet(const QList<ReadingTable>& tables, const std::optional<QString>& note);
}  // namespace AiChatTurn

// The client of the hosted AI chat engine: chats, message turns as resumable streams of
// events, files, ratings, stops and chat memory. Ids are put into paths as one encoded
// segment each. Requests carry the ID token of `tokens` as a bearer token.
class AiChatEngine {
 public:
  using TokenProvider = std::function<QCoro::Task<QString>()>;
  using ClientFactory = std::function<std::shared_ptr<HttpClient>()>;
  using EventSink = std::function<bool(const Json& event)>;  // false: the listener cancels

  // The waits between resume attempts, by attempt.
  static constexpr std::array<int, 11> kResumeDelaysSeconds{1, 2, 4, 8, 15, 30, 30, 60, 60, 60, 60};
  // A connection that brings nothing (not even a comment) for this long counts as dropped.
  static constexpr std::chrono::milliseconds kSilenceLimit{90000};
  // The longest a whole run may take, resumes included.
  static constexpr std::chrono::milliseconds kRunLimit{30 * 60 * 1000};
  static constexpr qint64 kMaxDownload = 64 << 20;
  static constexpr std::chrono::milliseconds kDownloadTimeout{120000};

  // With no provider, the signed-in user's token (AiUsageError when nobody is signed in).
  explicit AiChatEngine(TokenProvider tokens = {}, Timers* timers = nullptr);

  struct Turn {
    bool automatic = false;
    QString chatId;
    ClientFactory newClient;  // the turn's clients; none: a plain client each
    QStringList fileIds;
    Json history = Json::array();
    QString mode;  // "deep" or "accurate"
    std::optional<QString> parentId;
    std::optional<QString> regenerateId;  // set: write this answer again
    Json screens = Json::array();
    std::optional<QString> sheet;
    QString text;
  };
  // The message body of a turn.
  static Json messageBody(const Turn& turn);

  // Sends the turn and hands each event to `onEvent`, following the run across dropped
  // connections until a "done" or "error" event. Returns quietly when the run ended,
  // when the listener cancelled, when the turn's clients are closed (a stopped turn) or
  // when the reply ended before any run began. Throws AiChatEngineException (HTTP
  // errors, "connection" when resuming gave up, "run_timeout" past kRunLimit,
  // "stream_too_large") or the HTTP layer's error for a failure before the run's id came.
  QCoro::Task<void> send(Turn turn, EventSink onEvent);

  QCoro::Task<QString> createChat(QString mode);
  QCoro::Task<void> stop(QString runId);                                     // never fails
  QCoro::Task<bool> appResult(QString runId, QString taskId, Json results);  // never throws
  QCoro::Task<QString> uploadFile(QByteArray bytes, std::shared_ptr<HttpClient> client, QString mime, QString name,
                                  std::function<void(qint64, qint64)> onProgress);
  QCoro::Task<bool> deleteFile(QString fileId);  // never throws
  QCoro::Task<bool> deleteChat(QString chatId);  // never throws
  QCoro::Task<QList<Json>> listChats();
  QCoro::Task<Json> memory(QString chatId);
  QCoro::Task<Json> editMemory(QString chatId, Json edit);
  QCoro::Task<void> rate(QString messageId, int rating);  // never fails
  // A file of an engine card: https on the engine's host or a named file host (loopback
  // http in emulator mode), no redirect, at most kMaxDownload within kDownloadTimeout.
  QCoro::Task<QByteArray> download(QUrl url);
  QCoro::Task<void> wake();  // never fails
  std::shared_ptr<HttpClient> newClient() const;

  // The address of base + "/" + segments, each id percent-encoded as one segment.
  static QUrl address(const QStringList& segments, const QString& query = {});
  // Whether `download` may fetch the address.
  static bool allowsDownload(const QUrl& url);

 private:
  QCoro::Task<Json> json(QByteArray method, QUrl url, std::optional<Json> body, std::chrono::milliseconds timeout,
                         std::shared_ptr<HttpClient> client = {}, std::function<void(qint64, qint64)> onProgress = {});
  QCoro::Task<bool> remove(QUrl url);
  // DELETE v1/<collection>/<id>; never throws.
  QCoro::Task<bool> removeRecord(QString collection, QString id);
  Timers& timers() const { return timers_ ? *timers_ : Timers::instance(); }
  TokenProvider tokens_;
  Timers* timers_ = nullptr;
};
