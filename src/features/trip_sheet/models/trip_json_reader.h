#pragma once

#include "core/utils/json_fwd.h"
#include "features/trip_sheet/models/trip_models.h"

#include <QString>
#include <optional>
#include <string>

// The strict readers of a stored trip sheet: a missing key or null gives the default, a
// value of another kind fails the whole read with a TripReadError that names the sheet
// ("trip sheet", "first-version trip sheet"), the record and the key.
class TripJsonReader {
 public:
  explicit constexpr TripJsonReader(const char* sheet) : sheet_(sheet) {}

  [[noreturn]] void wrongKind(const char* record, const char* key, const char* want) const {
    throw TripReadError(std::string("The ") + sheet_ + "'s " + record + " \"" + key + "\" is not " + want + ".");
  }
  QString text(const Json& j, const char* record, const char* key, const QString& fallback = {}) const {
    QString out;
    if (!docread::text(j, key, out, fallback)) wrongKind(record, key, "a text");
    return out;
  }
  std::optional<QString> optText(const Json& j, const char* record, const char* key) const {
    std::optional<QString> out;
    if (!docread::optText(j, key, out)) wrongKind(record, key, "a text");
    return out;
  }
  // A number; one that is not finite counts as missing.
  std::optional<double> real(const Json& j, const char* record, const char* key) const {
    std::optional<double> out;
    if (!docread::optReal(j, key, out)) wrongKind(record, key, "a number");
    return out;
  }
  // Any number, cut toward zero and clamped into the integer range before the cast.
  std::optional<int> whole(const Json& j, const char* record, const char* key) const {
    std::optional<int> out;
    if (!docread::optIndex(j, key, out)) wrongKind(record, key, "a number");
    return out;
  }

 private:
  const char* sheet_;
};
