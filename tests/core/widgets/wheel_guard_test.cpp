// The wheel scrolls the page over a drop-down, spin box or slider that has no focus, and
// changes the value only of the one the user is working in.

#include "core/widgets/wheel_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QTest>
#include <QWheelEvent>

namespace {

void turnWheelOver(QWidget* w, int notches) {
  const QPointF local(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent e(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

TEST(WheelGuard, AnUnfocusedFieldLetsThePageScrollAndAFocusedOneTakesTheWheel) {
  wheel_guard::install(qApp);
  ASSERT_TRUE(wheel_guard::isInstalled());
  QScrollArea area;
  area.resize(300, 200);
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* combo = new QComboBox;
  combo->addItems({"Drill Pipe", "Others", "Casing/Tubing", "Drill Collar"});
  auto* spin = new QSpinBox;
  spin->setRange(0, 100);
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 100);
  v->addWidget(combo);
  v->addWidget(spin);
  v->addWidget(slider);
  v->addSpacing(2000);  // a long page
  area.setWidget(page);
  area.show();
  QApplication::processEvents();
  // Polished: a click or Tab gives them the focus, the wheel does not.
  EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);

  // The page opened with the first field focused: that is not the user working in it.
  combo->setFocus(Qt::ActiveWindowFocusReason);
  QScrollBar* bar = area.verticalScrollBar();
  for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(slider)}) {
    const int before = bar->value();
    turnWheelOver(w, 1);
    EXPECT_GT(bar->value(), before) << w->metaObject()->className();
  }
  EXPECT_EQ(combo->currentIndex(), 0);
  EXPECT_EQ(spin->value(), 0);
  EXPECT_EQ(slider->value(), 0);

  bar->setValue(0);
  area.activateWindow();
  QApplication::processEvents();
  combo->clearFocus();
  combo->setFocus(Qt::TabFocusReason);  // the user tabbed into it
  ASSERT_TRUE(combo->hasFocus());
  turnWheelOver(combo, 1);
  EXPECT_EQ(combo->currentIndex(), 1);  // the one being worked in takes it
  EXPECT_EQ(bar->value(), 0);

  // A field that had the focus before the user came is worked in from the first click.
  spin->setValue(5);
  spin->setFocus(Qt::ActiveWindowFocusReason);
  turnWheelOver(spin, 1);
  EXPECT_EQ(spin->value(), 5);
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, QPoint(4, spin->height() / 2));
  turnWheelOver(spin, 1);  // a notch down
  EXPECT_EQ(spin->value(), 4);
}

TEST(WheelGuard, OutsideAScrollingPageNothingChanges) {
  wheel_guard::install(qApp);
  QComboBox combo;
  combo.addItems({"a", "b"});
  combo.show();
  QApplication::processEvents();
  turnWheelOver(&combo, 1);
  EXPECT_EQ(combo.currentIndex(), 1);
}

}  // namespace
