#pragma once

// Before a screen tool fills a worksheet: where each value of its input came from. Values
// the user typed, a file, a tool or memory holds, the app converted from the user's units,
// a data sheet offers as a case, or the app fills with a named default may go on the
// screen; the rest is taken out and reported as still needed, or the call is refused with
// an instruction to the model. Values that differ from what the user typed are refused.

#include "agent/answers/value_cases.h"
#include "agent/checks/facts_ledger.h"
#include "core/utils/json_fwd.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class ValueSources;

// What the check reads of one call.
struct DoorContext {
  QStringList userTexts;  // the user messages that count for this call, oldest first
  ValueSources* sources = nullptr;
  const ValueCases* cases = nullptr;
  bool fromEngine = false;
  QStringList engineUnsourced;                          // fields the AI chat engine reports as having no source
  QHash<QString, QList<ValueCase>>* offered = nullptr;  // the turn's offered cases, by field
};

class DoorDecision {
 public:
  bool refused() const;
  const Json& refusal() const;  // null when not refused
  const Json& input() const;    // an empty map when refused
  // "assumed", "estimate", "still_needed", "how_result_moves", "converted_by_the_app",
  // "kmw_per_100_psi_sidpp", "demo"; empty when refused.
  const Json& notes() const;

 private:
  friend class InputParents;
  std::shared_ptr<const Json> refusal_, input_, notes_;
};

class InputParents {
 public:
  // Inputs nested deeper than this pass below it as they are.
  static constexpr int kMaxDepth = 64;

  static DoorDecision check(const QString& tool, const Json& input, DoorContext& context);
  // The latest fact the user typed for each field the tool knows words for.
  static QHash<QString, Fact> typedValues(const QString& tool, const QStringList& userTexts);
  static QStringList typedDifferences(const QString& tool, const Json& input, const QStringList& userTexts);
  static bool isDemo(const QString& text);
};
