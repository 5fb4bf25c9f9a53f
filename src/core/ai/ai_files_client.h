#pragma once

#include "core/runtime/clock.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

// Model-input files through the cloud function "aiFiles": a PDF uploaded once and named
// by its id afterwards, the sandbox's output files downloaded, and a clean-up of what
// this instance uploaded. Every failure gives none and a line in the debug log.
class AiFilesClient {
 public:
  static constexpr qint64 kMaxDecodedBytes = 20971520;  // 20 MiB
  static constexpr std::chrono::milliseconds kTimeout{90000};

  struct File {
    QByteArray bytes;
    QString mimeType;
    QString name;  // a plain file name: the last path segment, without control characters
  };

  static AiFilesClient& instance();

  // The file id, or none (nobody signed in, too large, a failed call).
  QCoro::Task<std::optional<QString>> upload(QString name, QString base64);
  // None for a failed call or Base64 that does not decode strictly.
  QCoro::Task<std::optional<File>> download(QString fileId);
  QCoro::Task<void> cleanup();  // never fails
  const QSet<QString>& owed() const { return uploaded_; }

  void setTimers(Timers* timers) { timers_ = timers; }
  void resetForTesting() { uploaded_.clear(); }

  // A file name from outside made safe to keep: its last segment, control characters
  // dropped, "file" when nothing is left.
  static QString plainName(const QString& name);

 private:
  QCoro::Task<std::optional<Json>> call(Json body);
  Timers& timers() const { return timers_ ? *timers_ : Timers::instance(); }
  QSet<QString> uploaded_;
  Timers* timers_ = nullptr;
};

// The tokens of one streamed model reply, from the usage members of its events.
struct StreamUsage {
  qint64 input = 0;
  qint64 output = 0;
  qint64 cacheRead = 0;
  qint64 cacheCreation = 0;
  bool inputSeen = false;

  // A member as a whole number: absent, not a number, NaN or negative give 0; counts are
  // clamped to 2^53 before any integer conversion, so 1e300 cannot overflow.
  static qint64 number(const Json& object, const char* key);
  void addInput(const Json& usage);
  // One event of the reply ("message_start", "message_delta"; others change nothing).
  void addEvent(const Json& event);
};
