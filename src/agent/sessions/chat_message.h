#pragma once

// One message of the assistant's chat as the session store keeps it and the engine turn
// view writes it: what a reopened chat shows again, plus the few live fields (streaming,
// the engine's message id, file cards) that a running turn needs and the store drops.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class ChatRole { user, assistant, tool };
enum class ChatConfidence { sourced, established, includesEstimates };

QString roleName(ChatRole role);

// A source shown under an answer.
struct ChatSource {
  QString title;
  QString url;
  bool operator==(const ChatSource&) const = default;
};

// A reply file offered for download: its name, MIME type and Base64 bytes.
struct ChatFileCard {
  QString name;
  QString mimeType;
  QString base64;
  bool operator==(const ChatFileCard&) const = default;
};

struct ChatMessage {
  QString id;  // local, new for every message made or read back
  ChatRole role = ChatRole::assistant;
  QString content;
  QDateTime timestamp;
  std::optional<QString> toolName;
  QStringList questionChoices;
  std::optional<QString> questionAnswer;
  QList<ChatSource> sources;
  std::optional<ChatConfidence> confidence;
  std::optional<QString> answerMode;
  std::optional<QString> modeNote;
  // Not stored:
  bool isStreaming = false;
  std::optional<QString> engineMessageId;
  QList<ChatFileCard> files;

  // A new message with a fresh id, stamped now.
  static ChatMessage make(ChatRole role, QString content, std::optional<QString> toolName = std::nullopt);
  bool operator==(const ChatMessage&) const = default;
};
