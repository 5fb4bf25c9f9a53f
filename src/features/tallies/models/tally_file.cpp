/*
 * Creates attachment records and carries them to and from JSON. A record made in the program and
 * one read from a file get the same fallbacks: a new id when none is given, and the current time
 * when the stamp is not valid. Reading a list goes through the single-record reader, which either
 * yields a record, skips the entry or throws.
 */
#include "features/tallies/models/tally_file.h"

#include "core/utils/json.h"
#include "core/utils/uuid.h"
#include "features/tallies/models/tally_json.h"

#include <limits>

TallyFile TallyFile::make(const QString& name, const QString& storedName, const QString& folder,
                          const QString& mimeType, long long size, const QString& comment, const QString& id,
                          const IsoStamp& addedAt) {
  TallyFile f;
  f.id = id.isEmpty() ? uuid::v4() : id;
  f.name = name;
  f.storedName = storedName;
  f.folder = folder;
  f.mimeType = mimeType;
  f.size = size;
  f.comment = comment;
  f.addedAt = addedAt.isValid() ? addedAt : IsoStamp::now();
  return f;
}

Json TallyFile::toJson() const {
  Json j = Json::object();
  j["id"] = json::toStd(id);
  j["name"] = json::toStd(name);
  j["storedName"] = json::toStd(storedName);
  j["folder"] = json::toStd(folder);
  j["mimeType"] = json::toStd(mimeType);
  j["size"] = size;
  // An empty comment is left out; reading the missing key gives the empty text again.
  if (!comment.isEmpty()) j["comment"] = json::toStd(comment);
  j["addedAt"] = json::toStd(addedAt.toIso());
  return j;
}

std::optional<TallyFile> TallyFile::fromJson(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  const QString name = tallyjson::text(j, "name");
  if (name.isEmpty()) return std::nullopt;
  // Tells a missing or null key from one that holds an empty text, so the fallbacks below replace
  // the former and leave the latter empty.
  auto present = [&](const char* key) {
    const Json* v = json::find(j, key);
    return v && !v->is_null();
  };
  TallyFile f;
  f.name = name;
  // Read after the name check, so a nameless entry is skipped before a wrong kind of id can throw.
  // A missing id gets a new one on every read.
  const auto id = tallyjson::strictText(j, "id");
  f.id = id ? *id : uuid::v4();
  f.storedName = present("storedName") ? tallyjson::text(j, "storedName") : name;
  f.folder = tallyjson::text(j, "folder");
  f.mimeType = present("mimeType") ? tallyjson::text(j, "mimeType") : QStringLiteral("application/octet-stream");
  // A byte count: cut, and kept within what a file can hold, before it becomes an integer.
  if (auto s = tallyjson::strictNumber(j, "size"))
    f.size = tallyjson::clampedInt(*s, 0, std::numeric_limits<long long>::max() / 2);
  f.comment = tallyjson::text(j, "comment");
  const IsoStamp at = IsoStamp::parse(tallyjson::text(j, "addedAt"));
  f.addedAt = at.isValid() ? at : IsoStamp::now();
  return f;
}

// Unreadable entries are skipped, but a TallyFormatError from one entry is not caught here and
// ends the whole list.
QList<TallyFile> TallyFile::listFromJson(const Json& j) {
  QList<TallyFile> out;
  if (!j.is_array()) return out;
  for (const Json& e : j)
    if (auto f = fromJson(e)) out.append(*f);
  return out;
}

Json TallyFile::listToJson(const QList<TallyFile>& files) {
  Json a = Json::array();
  for (const auto& f : files) a.push_back(f.toJson());
  return a;
}
