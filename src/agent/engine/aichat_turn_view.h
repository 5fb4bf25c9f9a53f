#pragma once

// The chat's view of one chat-engine run: the step line, the plan, the answer as it
// streams, notices, a question with choices, and a card per file the engine made. It
// writes its own messages into the chat's list (found again by id after every event, as
// the service may change the list between events) and repaints after each event.
//
// A card's file is fetched only through the engine client's checked download (https on
// the engine's host or a named file host, capped), never from whatever address an event
// names: an address it refuses gives the damaged-file notice, as a failed fetch does.

#include "agent/sessions/session_message.h"
#include "core/utils/json_fwd.h"
#include "core/utils/json_value.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <deque>
#include <exception>
#include <memory>
#include <vector>
#include <functional>
#include <optional>

// The view's pure helpers, beside the engine client's history and hand-off sheet.
namespace AiChatTurn {
// The step key the chat shows for an engine status.
QString stepFor(const QString& step, const QString& key);
// Notes about which model answered, kept from the user.
bool isInternalNotice(const QString& text);
QString versionedName(const QString& name, int version);
QString mimeFor(const QString& name, const QString& type);
}  // namespace AiChatTurn

struct AiChatTurnSetup {
  QString turnName;                                       // "deeper" or "accuratePlus"
  std::function<QString(const QString&)> damaged;         // the damaged-file notice for a name
  std::function<QCoro::Task<QByteArray>(QUrl)> download;  // the checked download
  // Whether the checked download takes the address; the engine client's rule unless set.
  std::function<bool(const QUrl&)> mayFetch;
  // The delivery check's problem with a file, or none.
  std::function<std::optional<QString>(const QString& name, const QByteArray& bytes)> problemWith;
  QString decideLabel;
  // (name, MIME type, bytes) -> the name the file now stands under among the work files.
  std::function<QString(const QString&, const QString&, const QByteArray&)> deliver;
  std::optional<QString> modeNote;
  std::function<void()> notify;
  std::function<void(const Json&)> appTask;
  std::function<void(const QString&)> count;  // statistics
};

class OneShot;

class AiChatTurnView {
 public:
  AiChatTurnView(QList<SessionMessage>& messages, AiChatTurnSetup setup);

  ~AiChatTurnView();

  void showStep(const QString& key);
  // Throws AiChatEngineException for an "error" event.
  QCoro::Task<void> apply(Json event);
  void close();

  // For the engine client's event sink, which cannot wait: the events fed are applied in
  // the order fed, each once the one before has finished (a card's download included).
  // False once an event failed the view: the sink then ends the stream.
  bool feed(const Json& event);
  // Completes when every event fed so far has been applied; throws the failure of one.
  QCoro::Task<void> drained();

  const QString& runId() const { return runId_; }
  const Json& finalMessage() const { return final_.get(); }  // an empty object before "done"
  bool finished() const { return finished_; }
  const Json& trace() const { return trace_.get(); }
  // The answer's local id (empty when none was made) and the message of the latest question.
  const QString& answerId() const { return answerId_; }
  const QString& questionMessageId() const { return questionId_; }
  int filesDelivered() const { return int(cards_.size()); }

 private:
  SessionMessage* find(const QString& id);
  SessionMessage& answer();
  void notice(const QString& text);
  void ask(const QString& question, const Json& options);
  QCoro::Task<void> card(Json artifact);
  QCoro::Task<std::optional<QByteArray>> fetch(const QUrl& url);
  QCoro::Task<void> finish(Json message);

  QCoro::Task<void> drain();

  QList<SessionMessage>& messages_;
  std::deque<Json> fed_;
  bool draining_ = false;
  std::exception_ptr failure_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::shared_ptr<OneShot>> waiters_;
  AiChatTurnSetup setup_;
  QString stepId_, planId_, answerId_, questionId_, runId_;
  JsonValue final_, trace_;
  bool finished_ = false;
  QHash<QString, QString> cards_;  // engine file id -> card message id
  QHash<QString, int> versions_;
  QSet<QString> shownNotices_;
};
