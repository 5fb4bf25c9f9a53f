#include "features/assistant/button_clearance.h"

#include "core/widgets/floating_room.h"
#include "features/assistant/floating_agent_button.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace {

// Something a user reads or works: a button, a field, a choice, a text.
bool isControl(const QWidget* w) {
  if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
      qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
    return true;
  if (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)) return true;
  if (const auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty() || l->pixmap().isNull() == false;
  // A view of its own that the user taps or tabs to and that names itself (a dashboard tile,
  // the assistant's tips with their Try): a control too.
  return !qobject_cast<const QAbstractScrollArea*>(w) && (w->focusPolicy() & Qt::ClickFocus) &&
         !w->accessibleName().isEmpty();
}

// Whether `a` moves its content up and down; a strip that scrolls only sideways (a bar of
// actions too long for a narrow window) keeps its controls where they stand.
bool scrollsUpAndDown(const QAbstractScrollArea* a) { return a->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; }

// The scroll area `w` scrolls up and down in, below `top`; none when it stands in none.
QAbstractScrollArea* scrollerOf(QWidget* w, QWidget* top) {
  for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (auto* a = qobject_cast<QAbstractScrollArea*>(p); a && scrollsUpAndDown(a)) return a;
  return nullptr;
}

}  // namespace

ButtonClearance::ButtonClearance(QWidget* overlay, QWidget* page, FloatingAgentButton* button)
    : QObject(overlay), overlay_(overlay), page_(page), button_(button) {
  qApp->installEventFilter(this);
  connect(button, &FloatingAgentButton::placeChanged, this, [this] { schedule(); });
  schedule();
}

ButtonClearance::~ButtonClearance() {
  if (qApp) qApp->removeEventFilter(this);
}

bool ButtonClearance::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
      if (!running_ && watched->isWidgetType() && page_ &&
          (watched == page_ || page_->isAncestorOf(static_cast<QWidget*>(watched))))
        schedule();
      break;
    default: break;
  }
  return false;
}

void ButtonClearance::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        scheduled_ = false;
        run();
      },
      Qt::QueuedConnection);
}

void ButtonClearance::run() {
  if (!overlay_ || !page_ || !button_ || running_) return;
  // Out of sight under a dialog's backdrop for a moment: the page keeps what it was given,
  // rather than laying itself out twice beneath the dialog.
  if (!button_->isVisible()) return;
  running_ = true;
  const bool shown = button_->buttonShown();
  const QRectF user = QRectF(button_->position(), QSizeF(kButtonSize, kButtonSize));
  const QList<QWidget*> all = page_->findChildren<QWidget*>();

  // Controls that do not scroll, at the foot of the page in the button's column, lift it.
  std::optional<double> lowest;
  if (shown) {
    const double foot = overlay_->height() * (1.0 - kFootShare);
    const QRectF column = user.adjusted(-kGap, 0, kGap, 0);
    for (QWidget* w : all) {
      if (!w->isVisible() || !isControl(w) || scrollerOf(w, page_)) continue;
      const QRect seen = w->visibleRegion().boundingRect();
      if (seen.isEmpty()) continue;
      const QRectF r(w->mapTo(overlay_, seen.topLeft()), seen.size());
      if (r.top() < foot || r.right() < column.left() || r.left() > column.right()) continue;
      if (r.bottom() <= user.top() - kGap) continue;
      const double top = r.top() - kGap - kButtonSize;
      lowest = lowest ? std::min(*lowest, top) : top;
    }
  }
  button_->setLowestTop(lowest);

  // Scrolling content beneath the button gets room at its end, as much as the button covers
  // of the area's lower part; the rest give back what they were given.
  const QRectF seen = button_->shownRect();
  for (QWidget* w : all) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area || scrollerOf(area, page_)) continue;
    int room = 0;
    if (shown && area->isVisible() && scrollsUpAndDown(area)) {
      const QWidget* v = area->viewport();
      QRectF r(v->mapTo(overlay_, QPoint(0, 0)), v->size());
      // A view that makes the room by shortening its viewport is measured as it was.
      if (const auto* taker = dynamic_cast<TakesFloatingRoom*>(area))
        r.setHeight(r.height() + taker->roomOffViewport().value_or(floating_room::given(area)));
      const bool under = r.left() < seen.right() + kGap && r.right() > seen.left() - kGap && r.top() < seen.bottom() &&
                         r.bottom() > seen.top() - kGap;
      if (under) room = int(std::ceil(r.bottom() - (seen.top() - kGap)));
    }
    floating_room::give(area, room);
  }
  running_ = false;
}
