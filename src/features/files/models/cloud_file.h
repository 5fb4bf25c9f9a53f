#pragma once

#include "core/utils/coded_error.h"
#include "features/files/models/local_file.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// One file in the cloud file store.
struct CloudFile {
  QString id;  // the id of its record in the cloud
  QString name;
  QString mimeType;
  qint64 size = 0;
  QString path;                         // where its bytes lie in cloud storage
  std::optional<QDateTime> uploadedAt;  // local time
  QString textIndex;                    // the searchable text, "" when none
  QString folder;
  QString category;
  bool madeByVessio = false;

  // The text lower-cased as UTF-8 for search (not part of the record); may be null.
  std::shared_ptr<const QByteArray> folded;
  CloudFile& fold() {
    folded = textIndex.isEmpty() ? nullptr : foldedText(textIndex);
    return *this;
  }

  bool operator==(const CloudFile& o) const {
    return id == o.id && name == o.name && mimeType == o.mimeType && size == o.size && path == o.path &&
           uploadedAt == o.uploadedAt && textIndex == o.textIndex && folder == o.folder && category == o.category &&
           madeByVessio == o.madeByVessio;
  }
};

// A cloud call that failed: a code and a message meant for the user.
class CloudFileException : public CodedError {
 public:
  using CodedError::CodedError;
  bool unreachable() const { return code() == QLatin1String("unreachable"); }

  // The failure of a call that could not reach the cloud at all.
  static CloudFileException notReached() {
    return CloudFileException(QStringLiteral("unreachable"),
                              QStringLiteral("Could not reach the Zephyl cloud. Check your connection and try again."));
  }
};
