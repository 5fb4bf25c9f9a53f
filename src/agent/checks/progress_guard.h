#pragma once

// Stops a model's tool loop that no longer gets anywhere: a round of nothing but calls
// already made, or three rounds in a row in which every call failed.

#include "core/utils/json_fwd.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

enum class StopReason { budget, failing, repeating };
QString stopReasonName(StopReason r);  // "budget", "failing", "repeating"

class ProgressGuard {
 public:
  struct Call {
    QString tool;
    const Json* input = nullptr;  // the call's input map; none counts as null
  };

  // One round's calls in call order, and their result texts in the same order.
  std::optional<StopReason> record(const QList<Call>& calls, const QStringList& results);

  // The tool name, a space and the input as JSON with every map's keys sorted, so that
  // the same input in another member order is the same call.
  static QString signatureOf(const QString& tool, const Json* input);
  static bool readOnly(const QString& tool);

 private:
  QSet<QString> seen_;
  int failedRounds_ = 0;
};
