#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <limits>
#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;

// Number texts of the schematic's annotations.
namespace schematic_format {
// Rounded to a whole number (halves away from zero), grouped by commas: 12,500, -1,234.
QString num(double value);
// A depth in feet shown in the user's length unit: "10,000 ft", "3,048 m".
QString ft(double feet);
// The user's length symbol ("ft" when the user works in feet).
QString lengthSymbol();
// The text as entered with an inch mark, or the diameter with at most three decimals.
QString inch(const std::optional<QString>& text, double diameter);
// At most three decimals, trailing zeros and point dropped.
QString decimals3(double value);
}  // namespace schematic_format

// How one run of schematic text looks. Sizes are logical pixels.
struct SchematicTextStyle {
  QColor color;
  double size = 10;
  int weight = 400;
  bool italic = false;
  double letterSpacing = 0;
  double lineHeight = 0;  // a multiple of the size; 0 keeps the font's own line height
};

// A text laid out left to right, ready to be measured and drawn on the device it was made
// for. Runs of several styles share the lines; a line break in a run starts a new line.
// With a line limit, text that does not fit ends with an ellipsis.
class SchematicText {
 public:
  using Run = std::pair<QString, SchematicTextStyle>;
  SchematicText(const QList<Run>& runs, const QPaintDevice* device,
                double maxWidth = std::numeric_limits<double>::infinity(), int maxLines = 0);
  SchematicText(const QString& text, const SchematicTextStyle& style, const QPaintDevice* device,
                double maxWidth = std::numeric_limits<double>::infinity())
      : SchematicText(QList<Run>{{text, style}}, device, maxWidth) {}

  double width() const { return width_; }
  double height() const { return height_; }
  int lineCount() const { return lines_; }
  QString text() const { return layout_->text(); }
  void draw(QPainter& p, QPointF topLeft) const;

 private:
  // Lays the text out; false when it needs more lines than allowed.
  bool layOut(const QList<Run>& runs);
  QFont fontOf(const SchematicTextStyle& style) const;

  const QPaintDevice* device_;
  double maxWidth_;
  int maxLines_;
  std::shared_ptr<QTextLayout> layout_;
  double width_ = 0, height_ = 0;
  int lines_ = 0;
};
