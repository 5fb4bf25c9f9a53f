/*
 * Tracks a fill as a list of entries that screens watch: the list is rebuilt for a new fill, then
 * entries are updated by key, with listeners told after each change. Updates go through one
 * private setter, which stays silent when no entry has the key.
 */
#include "agent/bridge/field_fill_notifier.h"

#include "core/runtime/delay.h"
#include "core/utils/json.h"

FieldFillNotifier& FieldFillNotifier::instance() {
  static FieldFillNotifier* n = new FieldFillNotifier();  // lives for the process
  return *n;
}

FieldFillStatus FieldFillNotifier::statusOf(const QString& key) const {
  for (const FieldFillState& s : states_)
    if (s.key == key) return s.status;
  return FieldFillStatus::none;
}

void FieldFillNotifier::initFields(const Json& fields) {
  states_.clear();
  if (fields.is_array())
    for (const Json& f : fields) {
      if (!f.is_object()) continue;
      auto text = [&f](const char* k) {
        auto it = f.find(k);
        return it != f.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
      };
      // A missing or non-string key or label becomes an empty string, and the entry is still
      // added.
      states_.append(FieldFillState{text("key"), text("label"), std::nullopt, FieldFillStatus::waiting});
    }
  notifyChanged();
}

// Updates every entry with the key, while statusOf reads the first one. With keepValue the passed
// value is ignored.
void FieldFillNotifier::set(const QString& key, FieldFillStatus status, const std::optional<QString>& value,
                            bool keepValue) {
  bool any = false;
  for (FieldFillState& s : states_)
    if (s.key == key) {
      s.status = status;
      if (!keepValue) s.value = value;
      any = true;
    }
  if (any) notifyChanged();
}

// Both strings are taken by value because the coroutine still needs them after the wait. The key
// is looked up again then, so an entry dropped by initFields in between is simply not found.
QCoro::Task<void> FieldFillNotifier::flashField(QString key, QString value) {
  set(key, FieldFillStatus::filling, value, false);
  co_await delay(kConfirmAfter);
  set(key, FieldFillStatus::confirmed, value, false);
}

void FieldFillNotifier::markMissing(const QString& field) {
  // The model names the field in its own words; a canonical key reads back as itself.
  set(normalizeFieldKey(field), FieldFillStatus::missing, std::nullopt, true);
}

QString FieldFillNotifier::normalizeFieldKey(const QString& text) {
  QString k = text.toLower().trimmed();
  k.replace(QLatin1Char(' '), QLatin1Char('_'));
  k.replace(QLatin1Char('-'), QLatin1Char('_'));
  auto has = [&k](const char* s) { return k.contains(QLatin1String(s)); };
  // The first match wins, so order matters. "Casing shoe TVD" becomes "casing_shoe_tvd", which the
  // shoe tests keep away from tvd, and it comes back as "casing_shoe_tvd".
  if (has("sidpp") || has("shut_in_drill_pipe")) return QStringLiteral("sidpp");
  if (has("sicp") || has("shut_in_casing")) return QStringLiteral("sicp");
  if (has("tvd") && !has("shoe")) return QStringLiteral("tvd");
  if (has("md") && !has("shoe")) return QStringLiteral("md");
  if (has("mud_weight") || has("current_mud")) return QStringLiteral("mud_weight_original");
  if (has("lot") || has("leak_off")) return QStringLiteral("lot_pressure");
  if (has("shoe_test")) return QStringLiteral("shoe_test_mw");
  if (has("frac") || has("fracture")) return QStringLiteral("formation_fracture_gradient");
  if (has("pit_gain")) return QStringLiteral("pit_gain");
  if (has("shut_in_time")) return QStringLiteral("shut_in_time");
  return k;
}
