#pragma once

#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// One file kept on the device: its record in the space's "index.json". The bytes lie in
// the space folder in a file named by the id.
struct LocalFile {
  QString id;    // digits only (see IoLocalStore::isFileId); also the bytes file's name
  QString name;  // the shown name, with its extension
  QString mimeType;
  qint64 size = 0;
  IsoStamp savedAt;  // local time
  QString text;      // the searchable text, "" when none
  QString folder;    // "" for the top level
  QString category;  // the user's choice, "" when none
  bool madeByVessio = false;

  // Not part of the record: the text lower-cased as UTF-8, made once when the record is
  // read or made, so that a search never lowers every text again. May be null.
  std::shared_ptr<const QByteArray> folded;

  // A copy with any of name, folder and category replaced; the rest, the id included, kept.
  LocalFile with_(std::optional<QString> newName, std::optional<QString> newFolder = std::nullopt,
                  std::optional<QString> newCategory = std::nullopt) const;
  // Fills `folded` from the text.
  LocalFile& fold();

  // The index member order; "category" only when set, "madeByVessio" only when true.
  Json toJson() const;
  // From an index element: a missing or null member takes its default, a member of
  // another JSON kind throws std::runtime_error. The id must be a text.
  static LocalFile fromJson(const Json& j);

  bool operator==(const LocalFile& o) const;
};

// The lower-cased UTF-8 form of a text that search looks in.
std::shared_ptr<const QByteArray> foldedText(const QString& text);
