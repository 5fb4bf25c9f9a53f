#pragma once

#include <QString>
#include <optional>

// Pipe and hole sizes the way rig crews say them: inch fractions ("9 5/8"")
// when the value sits on a sixteenth, and wrappers that keep such texts intact
// inside right-to-left lines.
class SizeText {
 public:
  static inline const QString kNoSize = QStringLiteral("\u2014");  // em dash
  static inline const QString kInchMark = QStringLiteral("\"");

  // The size followed by the inch mark; the dash alone when there is no size
  // (zero, negative, infinite or not a number).
  static QString inches(double size);
  // The fraction text of a value on a binary fraction down to sixty-fourths
  // ("4 1/2", "3/4", "7"), without the inch mark; none when no such fraction fits.
  static std::optional<QString> fraction(double value);
  // Runs left to right inside any line (LRI ... PDI); empty, the dash and a text that is
  // already one such run unchanged.
  static QString ltr(const QString& text);
  // A figure with its unit mark ("9.625\"", "12.0 bbl", "0.0831 bbl/stk") as one
  // left-to-right run when the interface reads right to left, so the mark never stands
  // before the number; unchanged when it reads left to right, so English screens, reports
  // and exports keep their text exactly.
  static QString figure(const QString& text);
  // A name followed by its figures ("MP 1 (0.0831 bbl/stk)"): in a right-to-left interface
  // the figures are one left-to-right run and the whole takes the direction of the name,
  // so a Latin name stays before its figures and an Arabic one reads right to left.
  // Unchanged when the interface reads left to right.
  static QString named(const QString& name, const QString& figures);
  // Takes the direction of its own first strong character (FSI ... PDI); empty unchanged.
  static QString own(const QString& text);
  // Starts a label in the interface's reading direction: a caption that opens with a
  // Latin abbreviation ("MAASP:", "ICP:") otherwise takes its own left-to-right
  // direction in a right-to-left layout, sits on the wrong side and reorders its words.
  static QString readingSide(const QString& text);
  // The common inch fractions written as their single characters ("13 3/8" → "13 ⅜"). Only
  // a fraction that stands alone is replaced: "15/8" and "11/16" are left as they are.
  static QString fractionGlyphs(const QString& text);
};

// How many decimals a capacity factor gets on a volume card, chosen so that the
// printed factor times the printed length gives the printed volume.
struct FactorText {
  int decimals = 6;  // 4 to 9

  // The value with `decimals` decimals, trailing zeros dropped down to four.
  QString format(double value) const;

  // The first count of decimals from 4 to 9 whose rounded factor times the length,
  // cut to hundredths, equals the volume cut to hundredths; with both `hole` and
  // `string` given, the rounded hole factor minus the rounded string factor must
  // also equal the rounded factor. 6 when none fits.
  static FactorText forCard(double factor, double length, double volume, std::optional<double> hole = std::nullopt,
                            std::optional<double> string = std::nullopt);

  bool operator==(const FactorText&) const = default;
};
