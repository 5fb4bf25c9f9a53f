#pragma once

// Values the user typed in their own units (1.5 SG, 3000 m) reach a screen tool in the
// app's stored units, converted by the app and never by the model.

#include "agent/checks/facts_ledger.h"
#include "core/units/unit_table.h"
#include "core/utils/json_fwd.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class UnitsDoor {
 public:
  // By the field name's ending ("_bbl_ft" before "_ft"), else by a few known names.
  static std::optional<UnitKind> kindOfField(const QString& field);
  // The unit the fact names, or the user's unit for the kind when it names none.
  static std::optional<AppUnit> unitOf(const Fact& fact, UnitKind kind);
  // None when the fact is in the stored unit already, cannot be read, or is no finite
  // value in stored units (a typed 1e400 SG).
  static std::optional<double> storedOf(const Fact& fact, UnitKind kind);
  static bool sameInUnits(const Fact& fact, UnitKind kind, const Json& sent);
  // The input with each value the user typed (or the model converted itself) replaced by
  // the app's figure in stored units; each conversion adds a note line and its text.
  static Json convert(const Json& input, const QHash<QString, Fact>& facts, QStringList& notes, QStringList& converted);
};
