#include "core/widgets/foot_clearance.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// Something the user presses or types into, or a bar kept clear whole (its text as well).
bool isControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         w->property(foot_clearance::kWhole).toBool();
}

// Whether `w` moves with an area that scrolls up and down inside `host`: scrolled content
// can be brought out from under a floating view, a foot cannot.
// The host itself counts: a sheet's body that is its scroll area holds no foot at all.
bool scrolls(const QWidget* w, const QWidget* host) {
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    if (const auto* a = qobject_cast<const QAbstractScrollArea*>(p);
        a && a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
      return true;
    if (p == host) break;
  }
  return false;
}

}  // namespace

namespace foot_clearance {

std::optional<int> topOfCovered(const QWidget* host, const QRect& at, int gap, const QWidget* skip) {
  if (!host || at.isEmpty()) return std::nullopt;
  const int foot = int(host->height() * (1.0 - kFootShare));
  std::optional<int> highest;
  for (const QWidget* w : host->findChildren<QWidget*>()) {
    if (!isControl(w) || !w->isVisibleTo(host) || !w->isVisible()) continue;
    if (skip && (w == skip || skip->isAncestorOf(w))) continue;
    const QRect r = QRect(w->mapTo(host, QPoint(0, 0)), w->size()).intersected(host->rect());
    if (r.isEmpty() || r.top() < foot || scrolls(w, host)) continue;
    if (r.right() < at.left() || r.left() > at.right()) continue;
    if (r.top() > at.bottom() + gap || r.bottom() < at.top()) continue;
    highest = highest ? std::min(*highest, r.top()) : r.top();
  }
  return highest;
}

QRect above(const QWidget* host, const QRect& at, int gap, const QWidget* skip) {
  // Lifted over one row of controls, the view may come down on another standing above it
  // (the resume bar's own buttons over a page's foot): it climbs until it covers none.
  QRect moved = at;
  for (int round = 0; round < 8; ++round) {
    const std::optional<int> top = topOfCovered(host, moved, gap, skip);
    if (!top) break;
    const int bottom = std::max(gap + at.height() - 1, *top - gap - 1);
    if (bottom >= moved.bottom()) break;  // at the top already, or no higher to go
    moved.moveBottom(bottom);
  }
  return moved;
}

}  // namespace foot_clearance
