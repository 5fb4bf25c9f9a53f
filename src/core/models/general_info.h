#pragma once

#include "core/utils/json_fwd.h"

#include <QDateTime>
#include <QString>

// The header most worksheets open with.
struct GeneralInfo {
  QString country;
  QString wellName;
  QString rigName;
  QDateTime date = QDateTime::currentDateTime();
  QString remarks;

  // Keys in order; "date" as local ISO-8601 without a zone, milliseconds always,
  // microseconds only when not zero (this clock has none).
  Json toJson() const;
  bool operator==(const GeneralInfo&) const = default;

  // Field keys the assistant points at.
  static constexpr const char* kCountryKey = "general_info.country";
  static constexpr const char* kWellNameKey = "general_info.well_name";
  static constexpr const char* kRigNameKey = "general_info.rig_name";
  static constexpr const char* kDateKey = "general_info.date";
  static constexpr const char* kRemarksKey = "general_info.remarks";
};
