#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The well as a worksheet holds it: casings, open-hole sections and drill-string
// components, every field the text the sheet stores (depths in feet, diameters in inches,
// possibly fractions such as "13 3/8"), and the normalised geometry that every drawing of
// the schematic starts from. The geometry is built again for every drawing.

// One casing or liner. A type containing "liner" (any case) makes a liner.
struct SchematicCasing {
  QString shoeMd, od;
  std::optional<QString> id;
  QString type;
  std::optional<QString> topMd;  // liners, and casings hung below the surface
  bool operator==(const SchematicCasing&) const = default;
};

// One open-hole section: the depth at its bottom and the hole diameter.
struct SchematicHole {
  QString md, size;
  bool operator==(const SchematicHole&) const = default;
};

// One drill-string component; its type also decides its kind.
struct SchematicDrillString {
  QString length, od, type;
  std::optional<QString> id;
  bool operator==(const SchematicDrillString&) const = default;
};

// Which end of the component list hangs at the surface.
enum class DrillStringOrder { surfaceFirst, bitFirst };

// The kinds a component is drawn as.
enum class StringKind { drillPipe, heavyWeight, collar, stabilizer, jar, motor, mwd, crossover, bit, other };

struct CasingGeom {
  QString name;
  double top = 0;  // 0: the surface
  double shoe = 0;
  double od = 0;             // never zero or negative
  std::optional<double> id;  // only when 0 < id < od
  double cementOd = 0;       // od x 1.25
  bool isLiner = false;
  QString odText;
  std::optional<QString> idText;  // whenever the ID reads above zero
};

struct HoleGeom {
  double top = 0, bottom = 0, size = 0;
  QString sizeText;
};

struct StringGeom {
  QString name;
  StringKind kind = StringKind::other;
  double top = 0, bottom = 0;
  double od = 5;
  std::optional<double> id;
  QString odText;
  std::optional<QString> idText;
};

struct BitGeom {
  double depth = 0;
  double size = 0;
  bool fromComponent = false;  // the last component is the bit and is drawn as it
};

// A dimension text as a number: plain decimals, "13 3/8" and "5/8" fractions; commas,
// inch marks and apostrophes are ignored. 0 when the text is empty or unreadable, and for
// values that are not finite or beyond 1e7 in size, which no well has and which would
// otherwise turn into endless scales or NaN drawings.
double parseDimension(const QString& text);

class WellGeometry {
 public:
  std::vector<CasingGeom> casings;  // by shoe depth, shallowest first
  std::vector<HoleGeom> holes;      // top down, each starting where the previous ends
  std::vector<StringGeom> string;   // surface down, each starting where the previous ends
  std::optional<BitGeom> bit;       // exactly when `string` is not empty
  double totalDepth = 10000;        // always above zero

  static WellGeometry from(const QList<SchematicCasing>& casings, const QList<SchematicDrillString>& drillStrings,
                           const QList<SchematicHole>& holes, DrillStringOrder order);
  static StringKind classify(const QString& type);

  // The same well with each run of like components merged into one main section.
  WellGeometry withMainStringSections() const;

  double holeSizeAt(double depth) const;
  double maxDiameter() const;
  std::vector<double> diameters() const;
  std::vector<double> breakpoints() const;
  bool isEmpty() const { return casings.empty() && holes.empty() && string.empty(); }
};
