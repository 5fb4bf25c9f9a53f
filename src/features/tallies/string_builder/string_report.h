#pragma once

// A combined string as the common export report: the key figures, the job, the parts with
// their depths, the key depths, each part's rows table carried on from the parts below,
// and the drawing of the string.

#include "core/export/report_model.h"
#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_settings.h"

#include <qcoro/qcorotask.h>

class StringReport {
 public:
  static QCoro::Task<SheetReport> build(StringBuild build, TallySettings settings);
  // The whole report without the drawing.
  static SheetReport _report(const StringBuild& build, const TallySettings& settings);
};
