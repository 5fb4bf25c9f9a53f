#pragma once

// Joint lengths pasted from a spreadsheet, a text message or a measuring app: one row per
// length, with a serial and remarks where the line carries them. Never fails; text
// without a length gives no rows.

#include "features/tallies/models/tally_format.h"

#include <QList>
#include <QString>

struct PastedRow {
  double length = 0;  // ft, above 0
  QString serial;
  QString remarks;
  bool operator==(const PastedRow&) const = default;
};

class TallyPasteParser {
 public:
  TallyPasteParser(TallyFormat format, bool compact) : format_(std::move(format)), compact_(compact) {}
  explicit TallyPasteParser(const TallySettings& settings)
      : TallyPasteParser(TallyFormat(settings), settings.compactEntry) {}

  QList<PastedRow> parse(const QString& text) const;

 private:
  TallyFormat format_;
  bool compact_;
};
