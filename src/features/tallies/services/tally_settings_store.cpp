#include "features/tallies/services/tally_settings_store.h"

#include "core/platform/preferences.h"
#include "core/utils/json.h"
#include "features/tallies/models/tally_json.h"

#include <QDebug>
#include <memory>

namespace {
TallySettingsStore* g_replaced = nullptr;
std::unique_ptr<TallySettingsStore>& owned() {
  static std::unique_ptr<TallySettingsStore> store;
  return store;
}
}  // namespace

TallySettingsStore& TallySettingsStore::instance() {
  if (g_replaced) return *g_replaced;
  if (!owned()) owned() = std::make_unique<TallySettingsStore>();
  return *owned();
}

void TallySettingsStore::setInstance(TallySettingsStore* store) {
  g_replaced = store;
  if (!store) owned().reset();
}

void TallySettingsStore::load() {
  if (loaded_) return;
  loaded_ = true;
  const auto text = Preferences::instance().getString(QString::fromLatin1(prefKey));
  if (!text) return;
  try {
    const auto j = json::parse(*text);
    if (!j) throw TallyFormatError(QStringLiteral("not JSON"));
    if (!j->is_object()) throw TallyFormatError(QStringLiteral("not an object"));
    settings_ = TallySettings::fromJson(*j);
  } catch (const TallyFormatError& e) {
    qWarning().noquote() << "Tally settings could not be read: " + e.message();
    return;
  }
  notifyChanged();
}

bool TallySettingsStore::update(const TallySettings& settings) {
  settings_ = settings;
  notifyChanged();
  if (Preferences::instance().setString(QString::fromLatin1(prefKey), json::dump(settings_.toJson()))) return true;
  qWarning().noquote() << "Tally settings could not be saved: the preferences refused the write";
  return false;
}
