#pragma once

// What a request asks for and what done looks like: the screen it is about, how many
// tallies or strings, the joints of each pipe kind, combined or saved, the files to deliver.

#include "agent/bridge/tool_names.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class TurnProof;

class TaskList {
 public:
  using JointCounts = QList<std::pair<QString, int>>;
  using Met = QList<std::pair<QString, bool>>;  // item name -> met, in item order

  TaskList() = default;
  // The chat's user messages end with this request.
  static TaskList of(int filesAskedFor, const QString& request, const std::optional<QString>& screenTool,
                     const QStringList& userMessages);

  bool isEmpty() const;
  // A short English picture of done, empty when the list is empty.
  QString brief() const;
  Met met(const QStringList& differences, int filesDelivered, const TurnProof& proof,
          const std::optional<QString>& screenToolUsed) const;

  const std::optional<QString>& screenTool() const { return screenTool_; }
  int count() const { return count_; }
  const JointCounts& jointCounts() const { return jointCounts_; }
  bool combined() const { return combined_; }
  bool save() const { return save_; }
  int files() const { return files_; }

 private:
  bool tally() const { return screenTool_ == agenttools::tally; }
  std::optional<QString> screenTool_;
  int count_ = 0;
  JointCounts jointCounts_;
  bool combined_ = false;
  bool save_ = false;
  int files_ = 0;
};
