/*
 * Loads the mud type list from the preferences when the provider is built, then serves lookups
 * from the copy in memory. A saved type changes that copy first, then the whole list goes to the
 * preference and the mirror, and listeners are told last, so they find the new list in place.
 */
#include "features/mud_tanks/controllers/mud_type_provider.h"

#include "core/platform/preferences.h"
#include "core/utils/json.h"

#include <QDebug>

MudTypeProvider::MudTypeProvider(QObject* parent, std::unique_ptr<TankMirror> mirror)
    : ChangeNotifier(parent), mirror_(mirror ? std::move(mirror) : TankMirror::make()) {
  _loadTypes();
}

void MudTypeProvider::_loadTypes() {
  QList<MudTypeDefinition> list;
  const auto stored = Preferences::instance().value(kPreference);
  // Nothing stored yet is an ordinary first start, so the built-ins are taken without a log line.
  if (!stored) {
    list = MudTypeDefinition::builtIns();
  } else {
    // Older versions kept the array as a JSON text; ours keep the array itself.
    std::optional<Json> array = *stored;
    if (stored->is_string()) array = json::parse(json::toQ(stored->get<std::string>()));
    bool ok = array && array->is_array();
    if (ok) {
      for (const Json& item : *array) {
        auto t = MudTypeDefinition::fromJson(item);
        // One unreadable item gives up the whole stored list, and the built-ins replace what was
        // read so far.
        if (!t) {
          ok = false;
          break;
        }
        list.append(*t);
      }
    }
    if (!ok) {
      qDebug().noquote() << "Error loading mud types: the stored list does not read";
      list = MudTypeDefinition::builtIns();
    }
  }
  // Built-ins are matched by id alone, so a renamed or recoloured one stays as stored and a
  // missing one goes to the end.
  for (const auto& b : MudTypeDefinition::builtIns()) {
    const bool present =
        std::any_of(list.begin(), list.end(), [&](const MudTypeDefinition& t) { return t.id == b.id; });
    if (!present) list.append(b);
  }
  types_ = list;
  notifyChanged();
}

void MudTypeProvider::saveType(const MudTypeDefinition& type) {
  bool replaced = false;
  for (auto& t : types_) {
    if (t.id != type.id) continue;
    t = type;
    replaced = true;
    break;
  }
  if (!replaced) types_.append(type);
  _persist();
  notifyChanged();
}

void MudTypeProvider::_persist() {
  Json array = Json::array();
  for (const auto& t : types_) array.push_back(t.toJson());
  if (!Preferences::instance().setValue(kPreference, array))
    qDebug().noquote() << "Error saving mud types: the preferences did not keep them";
  // Runs even when the preference was not kept, so the mirror still receives the list in memory.
  mirror_->put(kMirrorId, kMirrorName, Json{{"types", array}});
}

bool MudTypeProvider::isColorUsed(const QColor& color) const {
  // Alpha takes part in the comparison. The stored number is cut to its low 32 bits, so opaque
  // white is 4294967295 on both sides.
  const qint64 argb = static_cast<qint64>(color.rgba());
  return std::any_of(types_.begin(), types_.end(),
                     [&](const MudTypeDefinition& t) { return (t.colorInt & 0xFFFFFFFF) == argb; });
}

MudTypeDefinition MudTypeProvider::getType(const QString& id) const {
  for (const auto& t : types_)
    if (t.id == id) return t;
  return MudTypeDefinition::builtInOther();
}
