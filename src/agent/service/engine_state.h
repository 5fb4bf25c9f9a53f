#pragma once

// What the assistant keeps for the engine modes, the controls around a turn and the chat
// sessions: the engine client and its early uploads (made on first use), the engine's
// questions and retry offers waiting for a choice, the running engine run and the pending
// turn that is sent again by itself. Shared with the coroutines that wait on the engine,
// so a service that goes meanwhile does not pull it away.

#include "agent/engine/engine_app_tasks.h"
#include "agent/engine/turn_controls.h"
#include "core/ai/aichat_engine.h"
#include "core/ai/engine_early_uploads.h"
#include "core/runtime/shared_load.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class Connectivity;

// The engine's link of a chat is kept per account; without one, under this name.
inline QString engineLinkOwner(const std::optional<QString>& account) {
  return account.value_or(QStringLiteral("signed-out"));
}

struct EngineState {
  std::unique_ptr<AiChatEngine> engine;
  std::unique_ptr<EngineEarlyUploads> earlyUploads;
  // The files the open chat's engine link holds (upload key -> engine file id), read once
  // per chat for the early uploads, by every upload that asks meanwhile; read again once a
  // turn has saved the link.
  std::optional<QString> linkedSession;
  std::shared_ptr<SharedLoad<QMap<QString, QString>>> linkedFiles;
  // Engine questions (clarifications) and failure messages offering "Retry", by message id.
  QSet<QString> engineQuestionIds;
  QSet<QString> retryMessageIds;
  std::optional<QString> engineRunId;
  std::optional<QString> regenerateMessageId;
  std::unique_ptr<EngineAppTasks> appTasks;  // the running engine turn's

  // The pending turn: its "reconnecting" line and the resend schedule.
  Connectivity* connectivity = nullptr;
  std::unique_ptr<AutoResend> resend;
  std::optional<QString> pendingTurnMessageId;
  bool resuming = false;
};
