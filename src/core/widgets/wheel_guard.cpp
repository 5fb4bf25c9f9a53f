#include "core/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const char* const kWorkedIn = "_wheelGuardWorkedIn";

// A widget whose value the wheel would change.
bool takesValueFromWheel(QWidget* w) {
  if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) return true;
  return qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w);
}

// The scrolling page around a widget, if any.
QAbstractScrollArea* scrollingAncestor(QWidget* w) {
  for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
    if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) return area;
  return nullptr;
}

class WheelGuard final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Polish) {
      if (auto* w = qobject_cast<QWidget*>(watched); w && takesValueFromWheel(w) && w->focusPolicy() == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
      return false;
    }
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      // Only a focus the user gave (a click, Tab, a shortcut) counts: the first field of a
      // page that opens holds the focus without being worked in.
      if (auto* w = qobject_cast<QWidget*>(watched); w && takesValueFromWheel(w)) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        const bool byUser =
            e->type() == QEvent::FocusIn && (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                                             reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
        w->setProperty(kWorkedIn, byUser);
      }
      return false;
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) {
      // A field that already held the focus is worked in from its first click or key (which
      // may land on its inner line edit).
      auto* w = qobject_cast<QWidget*>(watched);
      for (int up = 0; w && up < 3; ++up, w = w->parentWidget()) {
        if (takesValueFromWheel(w)) {
          w->setProperty(kWorkedIn, true);
          break;
        }
      }
      return false;
    }
    if (e->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !takesValueFromWheel(w) || (w->hasFocus() && w->property(kWorkedIn).toBool())) return false;
    QAbstractScrollArea* area = scrollingAncestor(w);
    if (!area) return false;
    // The page scrolls instead, as if the wheel had been turned over its empty space.
    auto* wheel = static_cast<QWheelEvent*>(e);
    QWidget* viewport = area->viewport();
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    return true;
  }
};

QObject*& guard() {
  static QObject* g = nullptr;
  return g;
}

}  // namespace

namespace wheel_guard {

void install(QObject* application) {
  if (!application || guard()) return;
  guard() = new WheelGuard(application);
  application->installEventFilter(guard());
}

bool isInstalled() { return guard() != nullptr; }

}  // namespace wheel_guard
