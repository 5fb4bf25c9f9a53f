#pragma once

// The fields of the tally row form, in their order.

#include <QString>
#include <array>
#include <optional>

enum class EntryField {
  number, type, name, length, serial, status, od, id, weight, grade, bottomConnection, topConnection, fishNeckOd,
  fishNeckLength, gaugeOd, sensorOffset, centralizers, makeUpLoss, vendor, custom, remarks,
};

inline constexpr int kEntryFieldCount = 21;

QString nameOf(EntryField f);
std::optional<EntryField> entryFieldByName(const QString& name);
