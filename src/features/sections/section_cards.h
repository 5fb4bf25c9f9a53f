#pragma once

#include "features/shared/models/well_records.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

class AppLocalizations;
class FlowLayout;
class QLabel;
struct FactorText;

// The cards of the well sections and string components, the totals under each list and
// the check of the string length against the well depth. They only show values: the
// edit and delete buttons call back to the page that owns the list.
namespace sectioncards {

// The common inch fractions written as their single characters ("13 3/8" → "13 ⅜"). Only a
// fraction that stands alone is replaced: "15/8" and "11/16" are left as they are.
QString _toFraction(const QString& text);

// `value` with just enough decimals (4 to 9) that `factor` × `length` gives back `volume`
// to the hundredth.
QString _perFt(double value, double factor, double length, double volume);

// The OD box's text: the read number with 3 decimals, "-" for an empty text, else the text.
QString odText(const QString& od);

// A card's title: the type's label, the OD with its fractions, the inch mark and the remark.
QString cardTitle(const QString& typeLabel, const PipeFields& p);

// The factor tags of a record, added to `flow` (made on `parent`, filled at `fillPercent`):
// the adjusted weight, then the capacity and the displacement per foot, each only where it
// has a value. Both factors are written with the decimals of `decimals`, so they read alike.
void addFactorTags(FlowLayout* flow, QWidget* parent, const AppLocalizations& l, const PipeFields& p, double capPerFt,
                   double dispPerFt, const FactorText& decimals, int fillPercent);

// The string-length indicator's lines and colour role.
struct StringLengthStatus {
  enum class Kind { none, onBottom, exceeding, offBottom };
  Kind kind = Kind::none;
  QString length;  // first line
  QString status;  // second line, empty for none
};
StringLengthStatus stringLengthStatus(double stringLength, double wellDepth);

}  // namespace sectioncards

// One well section. Object names "well_section_card", with "card_title", "card_edit",
// "card_delete", boxes "box_od", "box_id", "box_tvd", "box_md", "box_length", tags
// "tag_adj_wt", "tag_cap", "tag_disp" and the footer "card_footer".
class WellSectionCard : public QFrame {
  Q_OBJECT
 public:
  WellSectionCard(const WellSectionModel& section, std::function<void()> onEdit, std::function<void()> onDelete,
                  QWidget* parent = nullptr);
  const QColor& color() const { return color_; }

 private:
  QColor color_;
};

// One string component; the same parts as the section card.
class StringComponentCard : public QFrame {
  Q_OBJECT
 public:
  StringComponentCard(const StringComponentModel& component, std::function<void()> onEdit,
                      std::function<void()> onDelete, QWidget* parent = nullptr);
};

// The total length and volume under a list. Values "totals_length", "totals_volume".
class SectionTotalsWidget : public QFrame {
  Q_OBJECT
 public:
  SectionTotalsWidget(double totalLengthFt, double totalVolumeBbl, const QString& lengthLabel,
                      const QString& volumeLabel, QWidget* parent = nullptr);
};

// The string length and whether the bit is on bottom, short of it or past it. Lines
// "string_length_value" and "string_length_status".
class StringLengthIndicator : public QFrame {
  Q_OBJECT
 public:
  StringLengthIndicator(double stringLengthFt, double wellDepthFt, QWidget* parent = nullptr);
  const QColor& color() const { return color_; }
  sectioncards::StringLengthStatus::Kind kind() const { return kind_; }

 private:
  QColor color_;
  sectioncards::StringLengthStatus::Kind kind_;
};
