#include "features/tallies/widgets/tally_drag.h"

#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

#include <QMimeData>

std::unique_ptr<QMimeData> TallyDrag::toMime() const {
  Json copiesJson = Json::array();
  for (const StringItem& r : copies) copiesJson.push_back(r.toJson());
  Json keysJson = Json::array();
  for (const QString& k : keys) keysJson.push_back(json::toStd(k));
  const Json payload{{"copies", copiesJson}, {"keys", keysJson}};
  auto mime = std::make_unique<QMimeData>();
  mime->setData(QString::fromLatin1(kMimeType), QByteArray::fromStdString(payload.dump()));
  return mime;
}

std::optional<TallyDrag> TallyDrag::fromMime(const QMimeData& data) {
  const QString type = QString::fromLatin1(kMimeType);
  if (!data.hasFormat(type)) return std::nullopt;
  const QByteArray bytes = data.data(type);
  // A drag carries at most a few thousand rows; anything far larger is not ours.
  if (bytes.size() > 64 * 1024 * 1024) return std::nullopt;
  const auto parsed = json::parse(QString::fromUtf8(bytes));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  TallyDrag out;
  if (const Json* c = json::find(*parsed, "copies"); c && c->is_array())
    for (const Json& r : *c) {
      if (!r.is_object()) continue;
      try {
        out.copies << StringItem::fromJson(r);
      } catch (const TallyFormatError&) {
      }
    }
  if (const Json* k = json::find(*parsed, "keys"); k && k->is_array())
    for (const Json& key : *k)
      if (key.is_string()) out.keys.insert(QString::fromStdString(key.get<std::string>()));
  return out;
}
