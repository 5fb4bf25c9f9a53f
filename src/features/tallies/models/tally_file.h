#pragma once

// A file attached to a tally or to one of its rows: the record names the stored file
// in the file store; the bytes live there.

#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <optional>

struct TallyFile {
  QString id;
  QString name;        // the file's own name, as shown
  QString storedName;  // the name under which the store keeps the bytes
  QString folder;      // the store folder
  QString mimeType;
  long long size = 0;  // bytes
  QString comment;
  IsoStamp addedAt;

  // A new record: a fresh id and the current time unless given.
  static TallyFile make(const QString& name, const QString& storedName, const QString& folder, const QString& mimeType,
                        long long size, const QString& comment = {}, const QString& id = {},
                        const IsoStamp& addedAt = {});

  Json toJson() const;
  // None for anything that is not an object with a name; throws TallyFormatError for an
  // "id" that is not a text or a "size" that is not a number.
  static std::optional<TallyFile> fromJson(const Json& j);
  // The readable entries of a list; a value that is not a list gives none.
  static QList<TallyFile> listFromJson(const Json& j);
  static Json listToJson(const QList<TallyFile>& files);

  bool operator==(const TallyFile&) const = default;
};
