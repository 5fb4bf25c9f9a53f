#pragma once

#include "core/runtime/change_notifier.h"
#include "features/shared/painters/well_schematic_painter.h"
#include "features/shared/widgets/zoom_pan.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class BackButton;
class QToolButton;

// The drawing choices every schematic on screen shares: a mode, scale or detail chosen in
// one view is at once in force in all of them. They live while the app runs and start
// from their defaults (engineering, exaggerated, main parts) at the next start.
namespace schematic_choices {
ValueNotifier<WellSchematicMode>& mode();
ValueNotifier<SchematicScale>& scale();
ValueNotifier<SchematicStringDetail>& detail();
// Back to the defaults, as at a start of the app (tests).
void reset();
}  // namespace schematic_choices

// What a schematic draws: the sheet's rows as entered.
struct SchematicWell {
  QList<SchematicCasing> casings;
  QList<SchematicHole> holes;
  QList<SchematicDrillString> drillStrings;
  DrillStringOrder order = DrillStringOrder::surfaceFirst;
  bool operator==(const SchematicWell&) const = default;
};

// The drawing of a well for the current choices, filling the widget and kept in a picture
// of its own: it is painted again only when the painter says it must (other rows,
// another choice, the theme turned dark) or the size changes. With a zoom above 1 the
// picture is scaled and panned, the drawing keeping its logical size.
class SchematicCanvas : public QWidget {
  Q_OBJECT
 public:
  SchematicCanvas(bool large, QWidget* parent = nullptr);
  void setWell(const SchematicWell& well);
  const SchematicWell& well() const { return well_; }
  // The painter for the current well, choices and theme.
  WellSchematicPainter painter() const;
  // How many times the drawing was painted (tests).
  int paints() const { return paints_; }

  double zoom() const { return view_.scale(); }
  QPointF pan() const { return view_.offset(); }
  // Zoom held to 1x ... 8x about a point of the widget; the pan keeps the drawing covering it.
  void zoomAt(double zoom, QPointF anchor);
  // Wheel, touchpad and touch-screen pinch zoom, and dragging pans; a tap does nothing then.
  void setZoomable(bool on);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 signals:
  void tapped();

 private:
  void clampPan();
  void refreshIfNeeded();

  bool large_;
  SchematicWell well_;
  std::optional<WellSchematicPainter> drawn_;  // the painter of the picture in the cache
  QPixmap cache_;
  int paints_ = 0;
  bool zoomable_ = false;
  ZoomPan view_;
};

// The inline schematic: the mode chips and the scale and detail buttons, the card with
// the drawing (a tap opens it full screen) and a note that explains the scale.
class WellSchematicView : public QWidget {
  Q_OBJECT
 public:
  WellSchematicView(SchematicWell well, double height, QWidget* parent = nullptr);
  void setWell(const SchematicWell& well);
  SchematicCanvas* canvas() const { return canvas_; }
  // Pushes the full-screen page onto the navigator that holds this view.
  void openFullScreen();

 private:
  SchematicCanvas* canvas_;
};

// The full-screen page: the controls, the drawing with pan and zoom, the scale note.
class WellSchematicPage : public QWidget {
  Q_OBJECT
 public:
  explicit WellSchematicPage(SchematicWell well, QWidget* parent = nullptr);
  SchematicCanvas* canvas() const { return canvas_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void retranslate();
  QLabel* title_;
  BackButton* back_;
  SchematicCanvas* canvas_;
};
