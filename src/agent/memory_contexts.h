#pragma once

// The two personal sections of the system prompt made of what the cloud remembers of a
// signed-in user: the saved facts and the summaries of the recent sessions.

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>

class MemoryContexts {
 public:
  // The section goes into every prompt, so it is bounded: facts are listed in the map's
  // order while the section stays within kFactsSection characters, each value cut to
  // kFactValue, and a last line counts the facts left out.
  static constexpr int kFactsSection = 4000;
  static constexpr int kFactValue = 200;
  static constexpr int kSummaries = 5;

  // Keys without the calculator prefixes ("calculate_mud_pump_liner" is "liner"); when two
  // keys become equal the later fact's value wins.
  static Json renamedFacts(const Json& facts);
  // Empty when the map holds no fact but "_meta". Values of any kind print as text, on one line.
  static QString buildMemoryContext(const Json& facts);
  static QString buildSummaryContext(const QStringList& newestFirst);
};
