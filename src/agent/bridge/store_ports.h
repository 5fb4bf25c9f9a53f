#pragma once

// What the file-store tools need of the user's file store, registered by the files family
// in its install (the assistant's layer never links the features). Until one is registered,
// the tool answers that it is not available.

#include "core/utils/json_fwd.h"
#include "core/utils/coded_error.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// One stored file as the tools see it: the device record's name, type, size and date when
// there is one, else the cloud record's.
struct StoredFile {
  QString name;
  QString mimeType;
  qint64 size = 0;
  QString sizeText;  // as the store shows sizes
  std::optional<QDateTime> date;
  bool onDevice = false;
  bool inCloud = false;
  // The file's bytes, from the device copy or downloaded.
  std::function<QCoro::Task<QByteArray>()> bytes;
};

struct StoreHit {
  StoredFile file;
  double score = 0;
  QString snippet;
};

// The whole store at one moment, with the store's own ranking of it by names and texts.
struct StoreListing {
  std::vector<StoredFile> files;
  // The index of the best file for the query in `files`; none when nothing scores.
  std::function<std::optional<std::size_t>(const QString& query)> best;
};

// A failure of the cloud's file service, with its code ("unreachable", "quota", ...).
class StoreError : public CodedError {
 public:
  using CodedError::CodedError;
};

struct AppStorePorts {
  std::function<QCoro::Task<StoreListing>()> list;
  // At most `maxCount` hits, best first.
  std::function<QCoro::Task<std::vector<StoreHit>>(QString query, int maxCount)> search;
  // Stores a file: "device", "cloud", anything else both.
  std::function<QCoro::Task<StoredFile>(QString name, QByteArray bytes, QString mimeType, QString where)> add;

  static AppStorePorts& instance();
};
