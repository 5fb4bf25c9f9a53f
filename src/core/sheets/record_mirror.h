#pragma once

#include "core/utils/json.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A copy of a feature's records as saved sheets in the signed-in user's file store (one sheet
// per record, named after it and carrying its id as "mirrorId"). The mirror decides by itself
// whether an owner is signed in; for a guest every call does nothing. Writes are its own
// business: a put is delayed and bundled with later puts of the same id, failures are logged.
class RecordMirror {
 public:
  struct Entry {
    Json document;
    QString id;
    QString name;
  };

  virtual ~RecordMirror() = default;
  virtual void put(const QString& id, const QString& name, const Json& document) = 0;
  virtual void remove(const QString& id) = 0;
  // Writes every entry once per account and device; nothing for an empty list.
  virtual void copyAllOnce(std::vector<Entry> entries) = 0;

  // The mirror of a sheet kind by its name ("mudPumps", "dataSheets"). Until the file store
  // provides mirrors, one that keeps nothing.
  static std::shared_ptr<RecordMirror> forAccount(const QString& kind);

  using Factory = std::function<std::shared_ptr<RecordMirror>(const QString& kind)>;
  // The file store installs its mirrors here; an empty factory restores the one that keeps nothing.
  static void setFactory(Factory factory);
};
