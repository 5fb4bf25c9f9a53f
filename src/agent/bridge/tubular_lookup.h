#pragma once

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// What the assistant reads of a data-sheet row: the tubular lookup's fields and a flange's
// rating and make-up (the data sheets convert their rows into this form).
struct TubularRow {
  QString type, size, grade, connection, thread;
  std::optional<double> nominalWeight, pipeId, toolJointOd, fluidCapacity, fluidDisplacement;
  // Flange rows: the rating and make-up the data sheets hold for them.
  std::optional<double> workingPressure, muTorque;
  std::optional<long long> studQty;
  QString studDiameter, studLength, gasketType, gasketNumber;
  bool builtIn = true;
  // The size in inches when the caller read it once already (else read from `size`).
  std::optional<double> sizeInches;
};

// Finds drill pipe, heavy-weight pipe, collars and casing in the data sheets by type, size,
// weight and grade, and describes a row for the assistant's lookup_tubular tool.
class TubularLookup {
 public:
  // A pipe size text as inches: "5-1/2\"", "5 1/2 in", "5.5 inches" -> 5.5; "3/4" -> 0.75.
  // Only the beginning is read ("5-1/2 DP" -> 5.5). None for no number, a zero denominator,
  // or a value that is not finite.
  static std::optional<double> inches(QStringView size);
  // "dp" -> "drill pipe", "hw" -> "hwdp", "dc" -> "drill collar", "csg" -> "casing"; lower-cased
  // and trimmed, else unchanged.
  static QString normalType(const QString& type);
  // The best rows for the size (within 0.01 in) and type, scored by grade and weight, best
  // first; equal scores keep the rows' order.
  static QList<TubularRow> search(const QList<TubularRow>& rows, const QString& size, const QString& type,
                                  std::optional<double> weight, const QString& grade = QString(), int limit = 4);
  // The tool: input {"type", "size", "weight_lbft", "grade"} -> the result as JSON text. A
  // "weight_lbft" that is not a number answers {"error": ...}.
  static QString run(const Json& input, const QList<TubularRow>& rows);
  // Every key written, a missing value as null.
  static Json describe(const TubularRow& row);
};
