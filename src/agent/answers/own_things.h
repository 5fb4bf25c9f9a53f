#pragma once

// A request that points at the user's own material ("our last tally", "same as before",
// "ملفي"): the user's file store is searched before the model answers, and the best
// matches go in front of it as step 1 of the order in which it finds missing values.

#include "agent/bridge/agent_lookups.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <chrono>
#include <functional>

class Timers;

class OwnThings {
 public:
  using Search = std::function<QCoro::Task<QList<OwnFileHit>>(QString request)>;

  static constexpr int kMaxFiles = 3;
  static constexpr int kNoteLength = 3000;
  static constexpr std::chrono::seconds kSearchLimit{3};

  static bool pointsAtOwn(const QString& request);
  // The note, or "" when `skip` is set, the request does not point at the user's own
  // things, the search fails or finds nothing good enough (a score of at least 1 and a
  // snippet). The note never ends in half of a surrogate pair.
  static QCoro::Task<QString> gather(QString request, bool skip, Search search);
  // The registered file store's search for at most three files, given three seconds;
  // without a registered store it fails at once.
  static Search storeSearch(Timers& timers);
};
