#pragma once

// One message of the assistant's chat as the session store keeps it and the engine turn
// view writes it: what a reopened chat shows again, plus the few live fields (streaming,
// the engine's message id, file cards) that a running turn needs and the store drops.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class SessionRole { user, assistant, tool };
enum class SessionConfidence { sourced, established, includesEstimates };

QString roleName(SessionRole role);

// A source shown under an answer.
struct SessionSource {
  QString title;
  QString url;
  bool operator==(const SessionSource&) const = default;
};

// A reply file offered for download: its name, MIME type and Base64 bytes.
struct SessionFile {
  QString name;
  QString mimeType;
  QString base64;
  bool operator==(const SessionFile&) const = default;
};

struct SessionMessage {
  QString id;  // local, new for every message made or read back
  SessionRole role = SessionRole::assistant;
  QString content;
  QDateTime timestamp;
  std::optional<QString> toolName;
  QStringList questionChoices;
  std::optional<QString> questionAnswer;
  QList<SessionSource> sources;
  std::optional<SessionConfidence> confidence;
  std::optional<QString> answerMode;
  std::optional<QString> modeNote;
  // Not stored:
  bool isStreaming = false;
  std::optional<QString> engineMessageId;
  QList<SessionFile> files;

  // A new message with a fresh id, stamped now.
  static SessionMessage make(SessionRole role, QString content, std::optional<QString> toolName = std::nullopt);
  bool operator==(const SessionMessage&) const = default;
};
