#pragma once

// The fill state of each field of the assistant's current field-by-field fill: the screen's
// fields watch it and show whether the assistant is waiting on a field, filling it, has
// filled it, or has no value for it.

#include "core/runtime/change_notifier.h"
#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

enum class FieldFillStatus { none, waiting, filling, confirmed, missing };

struct FieldFillState {
  QString key;
  QString label;
  std::optional<QString> value;
  FieldFillStatus status = FieldFillStatus::none;
};

class FieldFillNotifier : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kConfirmAfter{160};
  static FieldFillNotifier& instance();

  const QList<FieldFillState>& states() const { return states_; }
  // The status of `key` (none when no entry has it).
  FieldFillStatus statusOf(const QString& key) const;
  // One waiting entry per map with "key" and "label", in order; other elements are skipped.
  void initFields(const Json& fields);
  // The entries of `key` fill with `value`, and are confirmed 160 ms later (on the app's timers).
  QCoro::Task<void> flashField(QString key, QString value);
  // The entry of the field the name means (normalizeFieldKey) is missing.
  void markMissing(const QString& field);
  // A field name as the assistant writes it ("Shut-in drill pipe pressure") to the key of
  // the field it means ("sidpp"); a name it does not know, normalised.
  static QString normalizeFieldKey(const QString& text);

 private:
  FieldFillNotifier() = default;
  void set(const QString& key, FieldFillStatus status, const std::optional<QString>& value, bool keepValue);
  QList<FieldFillState> states_;
};
