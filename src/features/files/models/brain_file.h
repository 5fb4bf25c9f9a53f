#pragma once

#include "features/files/models/cloud_file.h"
#include "features/files/models/local_file.h"

#include <QDateTime>
#include <QString>
#include <optional>

enum class BrainFileType;

// One stored file as the pair of its device record and its cloud record; at least one
// of the two is present. The getters prefer the device record.
struct BrainFile {
  std::optional<LocalFile> local;
  std::optional<CloudFile> cloud;

  QString name() const { return local ? local->name : cloud->name; }
  QString mimeType() const { return local ? local->mimeType : cloud->mimeType; }
  qint64 size() const { return local ? local->size : cloud->size; }
  QString folder() const { return local ? local->folder : cloud->folder; }
  // savedAt of the device record, else the cloud record's upload time, else none.
  std::optional<QDateTime> date() const;
  bool madeByVessio() const { return (local && local->madeByVessio) || (cloud && cloud->madeByVessio); }
  // The device text when not empty, else the cloud's, else "".
  QString text() const;
  // The lower-cased UTF-8 form of text(), made on the spot when the record has none.
  std::shared_ptr<const QByteArray> foldedText() const;
  QString chosenCategory() const;
  // chosenCategory, else the key of the automatic category.
  QString category() const;
  BrainFileType type() const;
  bool isImage() const { return mimeType().startsWith(QStringLiteral("image/")); }

  bool operator==(const BrainFile&) const = default;
};

// A sort key of a local date and time: its wall-clock milliseconds, read without asking
// the time zone (the conversion reads the zone files each time; 20,000 of them take tens
// of milliseconds). Times in one local zone order alike, but for the hour a clock is set
// back. None (and invalid) sorts first: the start of year 0.
qint64 brainTimeKey(const std::optional<QDateTime>& at);
