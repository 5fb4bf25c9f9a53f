#pragma once

#include "core/runtime/clock.h"
#include "core/runtime/one_shot.h"
#include "core/utils/json.h"
#include "features/files/services/cloud_files.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The cloud half of the file store in memory. `failWhen` is asked before every call with
// the operation's name ("upload", "listFiles", "createFolder", ...) and answers an
// exception to throw, or none; `calls` logs "operation argument".
class MemoryCloud final : public CloudFiles {
 public:
  QList<CloudFile> files;            // newest first, as listFiles answers
  QHash<QString, QByteArray> bytes;  // by id
  QStringList folderList;
  QStringList categoryList;
  QStringList calls;
  std::function<std::optional<CloudFileException>(const QString& op)> failWhen;
  int progressSteps = 1;                             // progress reports of each upload, evenly spread
  std::function<Json(const QString& token)> shares;  // openShare's answers; none: not reached
  QHash<QString, QByteArray> sharedBytes;            // fetchSharedFile's bytes by file id

  // A cloud file put in place by hand.
  CloudFile put(const QString& name, const QByteArray& data, const QString& folder = QString(),
                std::optional<QDateTime> at = std::nullopt) {
    CloudFile f;
    f.id = QStringLiteral("c%1").arg(++made_);
    f.name = name;
    f.mimeType = QStringLiteral("application/octet-stream");
    f.size = data.size();
    f.path = QStringLiteral("u/") + f.id;
    f.uploadedAt = at ? *at : Clock::instance().now().toLocalTime();
    f.folder = folder;
    files.prepend(f);
    bytes.insert(f.id, data);
    return f;
  }

  QCoro::Task<CloudFile> upload(CloudUpload u) override {
    check(QStringLiteral("upload"), u.name);
    CloudFile f = put(u.name, u.bytes, u.folder);
    f.mimeType = u.mimeType;
    f.category = u.category;
    f.madeByVessio = u.madeByVessio;
    f.textIndex = u.text;
    files.first() = f;
    if (u.onProgress)
      for (int k = 1; k <= progressSteps; ++k) u.onProgress(u.bytes.size() * k / progressSteps, u.bytes.size());
    co_return f;
  }
  QCoro::Task<QByteArray> download(CloudFile f) override {
    check(QStringLiteral("download"), f.id);
    co_return bytes.value(f.id);
  }
  QCoro::Task<QList<CloudFile>> listFiles() override {
    check(QStringLiteral("listFiles"), QString());
    QList<CloudFile> now(files);  // a copy: GCC 12 moves a returned member
    // A held listing answers what was there when it was asked, once let go.
    if (std::shared_ptr<OneShot> held = holdListing) co_await *held;
    co_return now;
  }
  // While set, each listing waits for it.
  std::shared_ptr<OneShot> holdListing;
  // While set, each removal waits for it before it removes.
  std::shared_ptr<OneShot> holdRemoval;
  QCoro::Task<void> remove(CloudFile f) override {
    check(QStringLiteral("remove"), f.id);
    if (std::shared_ptr<OneShot> held = holdRemoval) co_await *held;
    files.removeIf([&](const CloudFile& c) { return c.id == f.id; });
    bytes.remove(f.id);
    co_return;
  }
  QCoro::Task<void> createFolder(QString folder) override {
    check(QStringLiteral("createFolder"), folder);
    if (!folderList.contains(folder)) folderList.append(folder);
    co_return;
  }
  QCoro::Task<void> renameFolder(QString folder, QString to) override {
    check(QStringLiteral("renameFolder"), folder + " " + to);
    for (QString& f : folderList)
      if (f == folder || f.startsWith(folder + "/")) f = to + f.mid(folder.size());
    co_return;
  }
  QCoro::Task<void> deleteFolder(QString folder) override {
    check(QStringLiteral("deleteFolder"), folder);
    folderList.removeIf([&](const QString& f) { return f == folder || f.startsWith(folder + "/"); });
    co_return;
  }
  QCoro::Task<void> moveToFolder(CloudFile f, QString folder) override {
    check(QStringLiteral("moveToFolder"), f.id + " " + folder);
    for (auto& c : files)
      if (c.id == f.id) c.folder = folder;
    co_return;
  }
  QCoro::Task<void> rename(CloudFile f, QString name) override {
    check(QStringLiteral("rename"), f.id + " " + name);
    for (auto& c : files)
      if (c.id == f.id) c.name = name;
    co_return;
  }
  QCoro::Task<void> setCategory(CloudFile f, QString category) override {
    check(QStringLiteral("setCategory"), f.id + " " + category);
    co_return;
  }
  QCoro::Task<void> createCategory(QString category) override {
    check(QStringLiteral("createCategory"), category);
    co_return;
  }
  QCoro::Task<void> deleteCategory(QString category) override {
    check(QStringLiteral("deleteCategory"), category);
    co_return;
  }
  QCoro::Task<QStringList> folders() override {
    check(QStringLiteral("folders"), QString());
    co_return QStringList(folderList);
  }
  QCoro::Task<QStringList> categories() override {
    check(QStringLiteral("categories"), QString());
    co_return QStringList(categoryList);
  }
  QCoro::Task<Json> openShare(QString token) override {
    check(QStringLiteral("openShare"), token);
    if (!shares) throw CloudFileException::notReached();
    co_return shares(token);
  }
  QCoro::Task<std::optional<QByteArray>> fetchSharedFile(QString token, QString fileId, qint64) override {
    check(QStringLiteral("fetchSharedFile"), token + " " + fileId);
    if (!sharedBytes.contains(fileId)) co_return std::nullopt;
    co_return sharedBytes.value(fileId);
  }
  QCoro::Task<CloudBackup> appDataZip() override {
    check(QStringLiteral("appDataZip"), QString());
    co_return CloudBackup{QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'),
                          QStringLiteral("Kestrove backup 2026-03-01.zip")};
  }
  QCoro::Task<QString> createShare(CloudShareRequest r) override {
    check(QStringLiteral("createShare"), r.scope + " " + r.fileId);
    lastShare = r;
    co_return QStringLiteral("https://share.example/#/brain/t1");
  }
  QCoro::Task<void> revokeShare(QString token) override {
    check(QStringLiteral("revokeShare"), token);
    co_return;
  }
  std::optional<CloudShareRequest> lastShare;

 private:
  void check(const QString& op, const QString& arg) {
    calls.append(arg.isEmpty() ? op : op + " " + arg);
    if (failWhen)
      if (auto e = failWhen(op)) throw *e;
  }
  int made_ = 0;
};
