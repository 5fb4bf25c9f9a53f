#pragma once

#include "agent/bridge/field_fill_notifier.h"

#include <QWidget>

class QVariantAnimation;
struct ColorScheme;

// The fill state of one field drawn over it: a 2-pixel rounded border and a badge 4 px from
// its top-right corner, faded in over 250 ms. A field still waiting shows nothing; one being
// filled a turning ring and "Filling…" in blue; a filled one a green check, a missing one an
// orange warning. It sits on top of the field it is made for, follows its size and lets
// every input through.
class AgentFieldOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 250;
  AgentFieldOverlay(QString fieldKey, QWidget* field, double radius = 8);
  FieldFillStatus status() const { return status_; }
  // The colour of a state's border and badge in a scheme; transparent for none and waiting.
  static QColor colourOf(FieldFillStatus status, const ColorScheme& scheme);
  // Where the badge is drawn, in the overlay's coordinates; empty when there is none.
  QRectF badgeRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void follow();
  QString key_;
  double radius_;
  FieldFillStatus status_ = FieldFillStatus::none;
  double strength_ = 0;
  double spin_ = 0;  // the filling ring's start angle, in degrees
  QVariantAnimation* anim_;
  QVariantAnimation* spinner_;
};
