#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a sliding thumb, checkable, 52 by 32.
class SwitchToggle : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SwitchToggle(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};
