#pragma once

#include "agent/bridge/field_fill_notifier.h"

#include <QWidget>

class QVariantAnimation;

// The fill state of one field drawn over it: a 2-pixel rounded border and a small badge in
// its top-right corner (waiting, filling, filled, missing), faded in over 250 ms. It sits on
// top of the field it is made for, follows its size and lets every input through.
class AgentFieldOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 250;
  AgentFieldOverlay(QString fieldKey, QWidget* field, double radius = 8);
  FieldFillStatus status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void follow();
  QString key_;
  double radius_;
  FieldFillStatus status_ = FieldFillStatus::none;
  double strength_ = 0;
  QVariantAnimation* anim_;
};
