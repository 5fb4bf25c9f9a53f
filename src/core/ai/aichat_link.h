#pragma once

#include "core/runtime/clock.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The tie of a local chat to its chat on the AI chat engine: the engine chat, the last
// answer (the next message's parent), the local message the engine has seen up to, and
// the files already uploaded into it. Kept in the preferences per user and chat, and in
// the account through the cloud function "aichatLink"; the account copy wins on load.
struct AiChatLink {
  QString chatId;
  std::optional<QString> parentId;
  std::optional<QString> syncedTo;
  QMap<QString, QString> files;  // upload key -> engine file id
  bool operator==(const AiChatLink&) const = default;

  Json toJson() const;
  static std::optional<AiChatLink> fromJson(const Json& j);
  Json toAccountJson(const QString& sessionId) const;  // the "set" body
  static std::optional<AiChatLink> fromAccountJson(const Json& j);

  static QString preferenceKey(const QString& user, const QString& chat);
  static QString deleteLaterKey(const QString& user);

  static QCoro::Task<std::optional<AiChatLink>> load(QString user, QString chat);
  static QCoro::Task<void> save(AiChatLink link, QString user, QString chat);
  static void forget(const QString& user, const QString& chat);
  static QCoro::Task<void> remove(QString user, QString chat);
  static void markToDelete(const QString& user, const QString& engineChatId, bool deleted = false);
  static QStringList toDelete(const QString& user);

  // Tests: the timers the account call's 10 s limit runs on.
  static void setTimers(Timers* timers);
};

// The upload key of a file: name + "|" + its size + "|" + the 32-bit FNV-1a hash of its
// bytes in lower-case hex without leading zeros.
namespace AiChatTurn {
QString fingerprint(const QString& name, QByteArrayView bytes);
}
