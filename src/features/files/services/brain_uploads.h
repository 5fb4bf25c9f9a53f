#pragma once

#include "core/files/file_progress.h"
#include "core/runtime/change_notifier.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One file being uploaded, as the upload strip shows it.
struct BrainUploadState {
  QString name;
  QString mimeType;
  std::optional<qint64> size;
  std::optional<FileProgress> progress;  // none until it starts
  std::optional<QString> error;          // set by failed
  bool sending = false;                  // bytes were reported as sent
};
// Uploads are handles: a flow keeps the ones it started and marks them as it goes.
using BrainUpload = std::shared_ptr<BrainUploadState>;
BrainUpload makeBrainUpload(QString name, QString mimeType, std::optional<qint64> size = std::nullopt);

// The uploads a store screen runs. Each flow starts its own list and ends only that list:
// a newer start replaces the list, and the older flow's end then leaves it alone. Progress
// notifies only when the shown percent or the stage changes, so a file's hundreds of
// progress events rebuild the strip at most about a hundred times.
class BrainUploads : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;

  // Replaces the list, notifies, and answers the new generation.
  int start(QList<BrainUpload> uploads);
  // Empties the list when `generation` is still the current one.
  void end(int generation);
  void reading(const BrainUpload& upload, std::optional<qint64> size = std::nullopt);
  void sent(const BrainUpload& upload, qint64 sentBytes, qint64 totalBytes);
  void done(const BrainUpload& upload);
  void failed(const BrainUpload& upload, const QString& error);

  QList<BrainUpload> files() const { return list_; }
  int generation() const { return generation_; }

 private:
  void set(const BrainUpload& upload, const FileProgress& progress);
  QList<BrainUpload> list_;
  int generation_ = 0;
};
