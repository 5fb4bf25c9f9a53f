#pragma once

// A combined string: a job header of its own, the kind of run, the previous shoe depth
// and the parts, each a full copy of a tally, stacked from the bottom up.

#include "core/utils/iso_stamp.h"
#include "core/utils/json_fwd.h"
#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QString>
#include <optional>

enum class RunType { drillString, linerRun, casingRun, completion, fishing, custom };

QString nameOf(RunType t);
RunType runTypeByName(const QString& name);  // custom when unrecognised

struct BuildSegment {
  QString key;  // a new random UUID when not given
  TallySheet sheet;
  std::optional<QString> sourceName;
  std::optional<IsoStamp> sourceModified;
  bool fillToTarget = false;
  bool partOfLiner = false;
  std::optional<double> belowOverride;  // ft

  static BuildSegment make(TallySheet sheet, bool fillToTarget = false, bool partOfLiner = false);
  // The part sheet's trimmed title, else the source name, else the empty text.
  QString title() const;
  Json toJson() const;
  // None for a value that is not an object or has no "sheet" object; throws
  // TallyFormatError for a "key", "sourceName" or "belowOverride" of the wrong kind.
  static std::optional<BuildSegment> fromJson(const Json& j);
};

struct StringBuild {
  TallyHeader header;
  RunType runType = RunType::custom;
  std::optional<double> previousShoe;  // ft
  QList<BuildSegment> segments;        // bottom part first

  bool hasData() const { return !segments.isEmpty() || !header.title.isEmpty() || !header.well.isEmpty(); }
  Json toJson() const;
  // Throws TallyFormatError for a "header", "runType" or "segments" of the wrong kind.
  static StringBuild fromJson(const Json& j);
};
