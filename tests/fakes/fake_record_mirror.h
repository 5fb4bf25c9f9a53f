#pragma once

#include "core/runtime/clock.h"
#include "core/sheets/record_mirror.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

// The file store's record mirror as the features see it, kept in memory: it acts only while
// an owner is signed in (before the cloud client is ready: an owner other than the guest;
// after: a signed-in cloud user), writes a put 2 seconds later on the Timers (a newer put of
// the same id replaces a waiting one), and copies all entries once per kind and account
// (preference "brain_mirror_copied_<kind>_<uid>").
class FakeRecordMirror final : public RecordMirror {
 public:
  explicit FakeRecordMirror(QString kind) : kind_(std::move(kind)) {}
  ~FakeRecordMirror() override;

  void put(const QString& id, const QString& name, const Json& document) override;
  void remove(const QString& id) override;
  void copyAllOnce(std::vector<Entry> entries) override;

  struct Sheet {
    QString name;
    Json document;  // with "mirrorId"
  };
  // The mirrored sheets by record id, as written so far.
  std::map<QString, Sheet> sheets;
  int writes = 0;
  QStringList calls;  // "put <id>", "remove <id>", "copyAll <n>", as the feature made them

  static bool signedIn();

 private:
  void write(const QString& id, const QString& name, const Json& document);
  QString kind_;
  std::map<QString, TimerId> waiting_;
};

// Installs a factory that hands out one FakeRecordMirror per kind while it lives.
class FakeRecordMirrors {
 public:
  FakeRecordMirrors();
  ~FakeRecordMirrors();
  FakeRecordMirror& of(const QString& kind);

 private:
  std::map<QString, std::shared_ptr<FakeRecordMirror>> mirrors_;
};
