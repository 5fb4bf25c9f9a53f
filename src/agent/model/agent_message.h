#pragma once

// One message of the assistant's chat as the panel shows it, with its stored form.

#include "core/ai/assistant_answer_service.h"
#include "core/ai/engine_early_uploads.h"
#include "agent/model/task_progress_state.h"
#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

enum class MessageRole { user, assistant, tool };

QString messageRoleName(MessageRole r);  // "user", "assistant", "tool"
QString taskProgressStateName(TaskProgressState s);

// A file delivered with an answer, offered for download.
struct ExportableFile {
  QString fileName;
  QString mimeType;
  QString base64;
  bool operator==(const ExportableFile&) const = default;
};

struct AgentMessage {
  QString id;  // a random UUID, made with the message and kept with its stored copy
  MessageRole role = MessageRole::assistant;
  QString content;
  QStringList imageBase64List;
  QList<AttachedFile> fileAttachments;
  QList<ExportableFile> exportableFiles;
  std::optional<QString> toolName;  // tool lines: the tool or marker ("stopped", "vessio_step", ...)
  bool isStreaming = false;
  QDateTime timestamp;  // local time of construction unless given
  QStringList questionChoices;
  std::optional<QString> questionAnswer;  // the choice tapped, or "Stopped" / "Timed out"
  std::optional<int> historyIndex;        // user messages: the model history's length just before
  QList<AnswerSource> sources;
  std::optional<AnswerConfidence> confidence;
  bool fromMemory = false;
  std::optional<QString> memoryId;
  std::optional<QString> memoryKey;
  std::optional<int> rating;  // 1 and above: helpful
  bool isTurnAnswer = false;
  bool reported = false;
  std::optional<QString> answerMode;     // the thinking mode's name
  std::optional<QString> modeNote;       // "auto" when the automatic choice made it
  std::optional<QString> suggestedMode;  // a mode-suggestion question: the mode offered
  std::optional<QString> engineMessageId;
  std::shared_ptr<const Json> trace;  // the turn's trace on the turn answer

  AgentMessage();
  AgentMessage(MessageRole role, QString content);
  // A message about to be read from its stored copy: no id and no time until they are read
  // (a fresh id takes the system's randomness, the time a clock and zone look-up).
  struct Unstamped {};
  explicit AgentMessage(Unstamped) {}
  static AgentMessage tool(QString toolName, QString content);
  // A new message with a fresh id, stamped now.
  static AgentMessage make(MessageRole role, QString content, std::optional<QString> toolName = std::nullopt);
  // Every member alike (attachments by their fields, the trace by its value).
  bool operator==(const AgentMessage& other) const;

  // A remembered answer, or a finished non-blank turn answer of the assistant.
  bool canRate() const;
  bool showsModeBadge() const;

  // The chat history's stored form (messagecodec::encode): content cut to 4000
  // characters, optional members only when present, the id last.
  Json toStored() const;
  // The store's reader; a message it skips (a member of the wrong kind) is still read
  // leniently here: an unknown role reads as assistant, a missing content as "", a bad
  // timestamp as now.
  static AgentMessage fromStored(const Json& j);
};
