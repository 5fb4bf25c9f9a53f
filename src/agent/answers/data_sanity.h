#pragma once

// Before a screen tool fills a worksheet or makes a pump or a tank system from values the
// model gathered: the mistakes common when numbers are read off documents or typed in a
// chat (a unit mixed up, an ID not smaller than its OD, a capacity that does not fit its
// ID, joints of an impossible length, a string that misses bottom or does not fit its
// hole, a tank whose size does not give its capacity). One short English note per doubt;
// no notes means nothing to ask. The input is never changed, and an input of the wrong
// shape gives no notes.

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>

class DataSanity {
 public:
  // The well-geometry review for "navigate_and_fill" and "calculate_hole_volumes", the
  // pump review for "calculate_mud_pump", the tank review for "manage_mud_tanks"; no notes
  // for any other tool. It reads "user_confirmed_values" as any other key: skipping a
  // confirmed input is the caller's choice.
  static QStringList reviewTool(const QString& tool, const Json& input);
  // The well geometry of an input, or of its "known_fields" when that is a map.
  static QStringList review(const Json& input);
};
