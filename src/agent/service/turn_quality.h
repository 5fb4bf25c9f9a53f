#pragma once

// A finished turn judged from its numbers (steps, repeats, tries, time, length, whether the
// user had to ask again): the problem an automatic report names, or none.

#include "agent/sessions/assistant_reports.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>

struct TurnStats {
  QString question;
  QString answer;  // empty when the turn gave none
  std::chrono::milliseconds duration{0};
  QStringList steps;  // "<tool>|<input hash>" per tool call
  int attempts = 0;
  QStringList earlier;  // the user's other messages of the last 180 seconds, in chat order
};

class TurnQuality {
 public:
  static std::optional<std::pair<TurnProblem, QString>> assess(const TurnStats& stats);
  // How much of the smaller set of words (longer than two characters) the other holds.
  static double similarity(const QString& a, const QString& b);
};
