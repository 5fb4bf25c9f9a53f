#pragma once

// The fields of the tally row form, in their order.

#include <QString>
#include <array>
#include <optional>

enum class EntryField {
  // clang-format off
  number, type, name, length, serial, status, od, id, weight, grade, bottomConnection, topConnection, fishNeckOd,
  fishNeckLength, gaugeOd, sensorOffset, centralizers, makeUpLoss, vendor, custom, remarks,
  // clang-format on
};

inline constexpr int kEntryFieldCount = 21;

QString nameOf(EntryField f);
std::optional<EntryField> entryFieldByName(const QString& name);
