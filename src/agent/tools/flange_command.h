#pragma once

// A request to show a flange's data sheet ("show 13 5/8 10k flange") answered without a
// model: the search the data sheets apply and what the assistant says, from the rows alone.

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <optional>

struct DatasheetAssistantCommand {
  QString query;
  QString type = QStringLiteral("Flange");
  QString reply;
};

class FlangeCommand {
 public:
  // `rows` are data-sheet rows in their stored form ("type", "size", "workingPressure",
  // "studQty", "studDiameter", "studLength", "gasketType", "gasketNumber", "muTorque", "grade").
  static std::optional<DatasheetAssistantCommand> resolve(const QString& request, const QList<Json>& rows);
  // "13 5/8" in inches, or none.
  static std::optional<std::pair<QString, double>> sizeIn(const QString& lowerText);
  static std::optional<double> pressureIn(const QString& lowerText);
};
