#pragma once

// The sheet store and the file store in memory, with the behaviour the tally library
// relies on: one saved sheet per file name (names compared without case, as on the
// desktop systems), the envelope keys added on writing, and files kept by folder and name.

#include "core/runtime/clock.h"
#include "core/utils/iso_stamp.h"
#include "features/tallies/services/tally_store.h"

#include <QMap>
#include <memory>
#include <stdexcept>

namespace tallytest {

struct StoredSheet {
  QString fileName;
  Json data;
  std::optional<QDateTime> storeTime;
};

struct MemorySheets {
  QMap<TallyKind, QList<StoredSheet>> folders;
  int writes = 0;
  bool failWrites = false;
};

class MemoryHub final : public TallySheetHub {
 public:
  MemoryHub(std::shared_ptr<MemorySheets> store, TallyKind kind) : _store(std::move(store)), kind_(kind) {}
  TallyKind kind() const override { return kind_; }

  QCoro::Task<QList<TallyStoreSheet>> sheets() override {
    QList<TallyStoreSheet> out;
    for (const StoredSheet& s : _store->folders.value(kind_)) {
      TallyStoreSheet r;
      r.data = s.data;
      const QString named = json::textOr(s.data, "sheetName");
      r.name = named.isEmpty() ? s.fileName.left(s.fileName.size() - 5) : named;
      const IsoStamp at = IsoStamp::parse(json::textOr(s.data, "modifiedAt"));
      r.modified = at.isValid() ? std::optional<QDateTime>(at.at) : s.storeTime;
      out.append(r);
    }
    co_return out;
  }
  QCoro::Task<std::optional<Json>> read(QString name) override {
    const QList<TallyStoreSheet> all = co_await sheets();
    const QList<StoredSheet>& files = _store->folders[kind_];
    for (int i = 0; i < all.size(); ++i)
      if (all[i].name == name || files[i].fileName == fileNameOf(name)) co_return all[i].data;
    co_return std::nullopt;
  }
  QCoro::Task<void> write(QString name, Json map, bool keepDate) override {
    if (_store->failWrites) throw std::runtime_error("the disk is full");
    ++_store->writes;
    map["sheetKind"] = json::toStd(sheetKindNameOf(kind_));
    map["sheetName"] = json::toStd(name);
    if (!keepDate) map["modifiedAt"] = json::toStd(IsoStamp::now().toIso());
    const QString file = fileNameOf(name);
    QList<StoredSheet>& files = _store->folders[kind_];
    for (StoredSheet& s : files)
      if (s.fileName.toLower() == file.toLower()) {
        s = StoredSheet{file, map, Clock::instance().now()};
        co_return;
      }
    files.append(StoredSheet{file, map, Clock::instance().now()});
  }
  QCoro::Task<void> remove(QString name) override {
    const QString file = fileNameOf(name).toLower();
    QList<StoredSheet>& files = _store->folders[kind_];
    files.removeIf([&](const StoredSheet& s) { return s.fileName.toLower() == file; });
    co_return;
  }

 private:
  std::shared_ptr<MemorySheets> _store;
  TallyKind kind_;
};

// Installs in-memory hubs for the life of the object.
struct MemoryHubs {
  std::shared_ptr<MemorySheets> store = std::make_shared<MemorySheets>();
  MemoryHubs() {
    auto s = store;
    TallySheetHub::install([s](TallyKind k) { return std::make_unique<MemoryHub>(s, k); });
  }
  ~MemoryHubs() { TallySheetHub::install({}); }
  // A file put into the folder as it is, without the hub's envelope.
  void put(TallyKind kind, const QString& fileName, const Json& data, std::optional<QDateTime> storeTime = {}) {
    store->folders[kind].append(StoredSheet{fileName, data, storeTime});
  }
};

class MemoryFiles final : public TallyFileStore {
 public:
  struct File {
    QString name, folder, mimeType, category;
    QByteArray bytes;
  };
  QList<File> files;
  qint64 limit = 0;
  bool signedIn = true;

  QCoro::Task<TallyStoredFile> add(QString name, QByteArray bytes, QString mimeType, QString folder,
                                   QString category) override {
    if (!signedIn) throw std::runtime_error("Sign in to use Zephyl.");
    files.append(File{name, folder, mimeType, category, bytes});
    co_return TallyStoredFile{name, folder, files.size() - 1};
  }
  QCoro::Task<QList<TallyStoredFile>> list() override {
    QList<TallyStoredFile> out;
    for (int i = 0; i < files.size(); ++i)
      out.append(TallyStoredFile{files[i].name, files[i].folder, static_cast<qsizetype>(i)});
    co_return out;
  }
  QCoro::Task<QByteArray> bytesOf(TallyStoredFile file) override {
    co_return files.at(std::any_cast<qsizetype>(file.record)).bytes;
  }
  qint64 maxFileBytes() const override { return limit; }
};

}  // namespace tallytest
