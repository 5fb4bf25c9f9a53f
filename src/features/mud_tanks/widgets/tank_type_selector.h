#pragma once

#include "core/widgets/dialogs.h"
#include "features/mud_tanks/models/mud_tank_enums.h"

#include <QColor>
#include <QMetaType>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <optional>

Q_DECLARE_METATYPE(TankShape)

// The line drawing of a tank shape: its outline in the accent, the lower part filled.
class TankShapeIcon : public QWidget {
  Q_OBJECT
 public:
  TankShapeIcon(TankShape shape, QColor color, QWidget* parent = nullptr);
  static void paintShape(QPainter& p, TankShape shape, const QColor& color, double w, double h);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TankShape shape_;
  QColor color_;
};

// The first step of adding a tank: a bottom sheet with one card per shape; a card closes
// the sheet with its shape, dismissing it gives none.
class TankTypeSelector : public DialogBody {
  Q_OBJECT
 public:
  using Result = TankShape;
  TankTypeSelector();

  static QCoro::Task<std::optional<TankShape>> show(QWidget* context);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
};
