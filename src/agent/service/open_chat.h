#pragma once

// The chat the panel has open: its messages as shown, the conversation in the model's form,
// its session and the account's history store, its work files and what the chat keeps
// between its turns (the running summary, the questions waiting for the user, the PDFs
// uploaded for it). A plain record the service empties where the account or the chat
// changes.

#include "agent/audit/work_files.h"
#include "agent/model/agent_message.h"
#include "agent/sessions/chat_history_store.h"
#include "agent/sessions/chat_sessions.h"
#include "core/utils/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct OpenChat {
  QList<AgentMessage> messages;
  QList<Json> modelHistory;
  QString sessionId;
  std::optional<QString> accountId;
  std::unique_ptr<WorkFileStore> workFiles = std::make_unique<WorkFileStore>();
  // A waiting ask_user question: its message id and what answers it (none: closed
  // without an answer).
  QHash<QString, std::function<void(std::optional<QString>)>> pendingQuestions;
  int sessionLearnedTo = 0;
  std::optional<QString> chatSummary;
  int summarizedTo = 0;
  bool summaryRunning = false;
  // Where this chat answered a screen tool with "check_with_user" (the tool and the number
  // of messages then): the model's user_confirmed_values counts only after the user spoke.
  QHash<QString, qsizetype> checkedWithUser;
  QHash<QString, QString> pdfFileIds;  // upload key → file id
  // The signed-in account's stored chats: the history store and the session book over it,
  // made for the account on first use (none for a guest). Shared with the routes that wait
  // on them, so an account change meanwhile does not pull them away.
  std::shared_ptr<ChatHistoryStore> history;
  std::shared_ptr<ChatSessionBook> book;
  QString bookOwner;
};
