#pragma once

#include "core/files/file_progress.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

// A file attached to a chat message, as the chat panel holds it.
struct AttachedFile {
  QString id;  // the attachment's own id in the draft
  QString name;
  QString mimeType;
  QString base64;
  std::optional<QString> extractedText;
};

// What goes to the engine for an attachment.
struct EngineUpload {
  QByteArray bytes;
  QString mimeType;
  QString name;
};
// The Base64 content decoded; else a non-blank extracted text as "text/plain" (".txt"
// added to a name without a dot); else none.
std::optional<EngineUpload> engineUploadOf(const AttachedFile& file);

// Uploads a draft's attachments to the AI chat engine while the user is still typing
// (after 2 s), shows their progress, and at send time hands over the engine file ids,
// waiting for or starting the rest. A key is uploaded at most once: an early upload and
// a send share it, and a file already in the chat's link is not uploaded again.
class EngineEarlyUploads {
 public:
  using Upload = std::function<QCoro::Task<QString>(EngineUpload, std::shared_ptr<HttpClient>,
                                                    std::function<void(qint64, qint64)>)>;
  using Lookup = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
  using Delete = std::function<QCoro::Task<void>(QString id)>;
  using Count = std::function<void(const QString& name, int amount)>;
  static constexpr std::chrono::milliseconds kDelay{2000};

  EngineEarlyUploads(Upload upload, std::function<std::shared_ptr<HttpClient>()> newClient, Lookup lookup,
                     Delete remove, Count count, Timers& timers = Timers::instance());
  ~EngineEarlyUploads();

  void want(const AttachedFile& file);
  void holdOff();
  // The engine ids of the records (attachment ids), in order; entered in `files`.
  QCoro::Task<QStringList> idsFor(QList<AttachedFile> files, std::shared_ptr<QMap<QString, QString>> linkFiles);
  void handedOver();
  void remove(const AttachedFile& file);
  std::optional<FileProgress> progressOf(const AttachedFile& file) const;
  void cancelUnsent();
  void chatDeleted(const QStringList& engineIds);
  void clear();
  ChangeNotifier& changes() { return changes_; }
  int uploads() const { return int(states_.size()); }

  struct State;
  struct Once;

 private:
  std::optional<QString> keyOf(const AttachedFile& file);
  void stop(const QString& key, bool deleteLate = true);
  void setProgress(const QString& key, const FileProgress& p);
  void dropProgress(const QString& key);
  QCoro::Task<void> early(QString key, std::shared_ptr<State> state);
  QCoro::Task<void> sendFor(QString key, std::shared_ptr<State> state);

  Upload upload_;
  std::function<std::shared_ptr<HttpClient>()> newClient_;
  Lookup lookup_;
  Delete delete_;
  Count count_;
  Timers& timers_;
  QMap<QString, std::shared_ptr<State>> states_;
  QMap<QString, QString> keys_;  // attachment id -> upload key
  QMap<QString, FileProgress> progress_;
  ChangeNotifier changes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
