#pragma once

// What a request asks to be delivered (how many files, the work on the app screen, the
// joint counts typed) and the follow-ups that send the model back when it fell short.

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// One gap of a turn: the text that tells the model what is still missing.
struct FollowUpGap {
  QString text;
};

// How many files a request asks for, 0 to 5.
int expectedFiles(const QString& request);
QString deliveryNudge(int expected, int delivered);
QString screenNudge(const QString& tool);

class RequestCheck {
 public:
  // Pipe kind ("casing", "drillPipe", "hwdp") -> joints asked, in the order first asked;
  // a later mention of a kind replaces its count.
  using JointCounts = QList<std::pair<QString, int>>;

  // The user's messages, oldest first, ending with the current one.
  static JointCounts jointCounts(const QStringList& userMessages);
  // Where a tally tool's result made another count of a kind than the user typed.
  static QStringList tallyDifferences(const JointCounts& asked, const Json& result);
  static QString followUp(const QStringList& differences);
};

class FollowUpGaps {
 public:
  // One gap as it is; several as a numbered list under one heading; none for none.
  static std::optional<QString> noteOf(const QList<FollowUpGap>& gaps);
};
