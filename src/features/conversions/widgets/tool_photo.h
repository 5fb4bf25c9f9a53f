#pragma once

#include "features/conversions/models/tool_equivalence.h"

#include <QImage>
#include <QWidget>

// One tool's cell of the photo sheet of the eight hand tools (four columns, two rows):
// 0.75 × h wide and h high with rounded corners.
class ToolPhoto : public QWidget {
  Q_OBJECT
 public:
  ToolPhoto(HandToolKind kind, int height, QWidget* parent = nullptr);
  HandToolKind kind() const { return kind_; }
  QSize sizeHint() const override;
  // The sheet, read once from the app's resources (a null image when it is missing).
  static const QImage& sheet();
  static constexpr const char* kResource = ":/kestrove/assets/tool_guide_photo.png";

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  HandToolKind kind_;
  int height_;
};
