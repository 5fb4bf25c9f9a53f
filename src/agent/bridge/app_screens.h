#pragma once

// What the assistant reads out of the user's own words, and how it writes a table for
// the model.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class AppScreens {
 public:
  // The well a message names ("for the well Alpha-7", "اسم البئر هو ..."), or none.
  static std::optional<QString> wellNameIn(const QString& message);
};

class ScreenTable {
 public:
  // "| a | b |", a line of "---" cells, then one line per row.
  static QString markdown(const QStringList& header, const std::vector<QStringList>& rows);
};
