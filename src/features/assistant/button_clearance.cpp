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
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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

// The part of `w` that holds what a crew reads, in `w`'s coordinates: a label's text only
// (where its alignment puts it, in the label's reading direction), any other control whole.
QRect readPart(const QWidget* w) {
  if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
    const int flags = int(QStyle::visualAlignment(l->layoutDirection(), l->alignment())) |
                      (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
    return l->fontMetrics().boundingRect(l->contentsRect(), flags, l->text()) & l->rect();
  }
  return w->rect();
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
    case QEvent::Move:  // a scrolled page moves its content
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

  // What the page shows now that a crew reads: the greetings and the status beside the
  // button find a place clear of it.
  QList<QRect> readable;
  for (QWidget* w : all) {
    if (!w->isVisible() || !isControl(w)) continue;
    const QRect seen = w->visibleRegion().boundingRect() & readPart(w);
    if (!seen.isEmpty()) readable << QRect(w->mapTo(overlay_, seen.topLeft()), seen.size());
  }
  button_->setPageReadables(readable);

  // Scrolling content keeps out of the button's place at every scroll position. A view that
  // lays out its own content is told where the button stands; any other content gets a strip
  // along the button's side, as wide as the button and its gaps, once something it shows
  // would pass under the button (and keeps it while it would still reach there without the
  // strip, so that it does not come and go as the content reflows).
  const bool placed = button_->keepsItsPlace();
  const QRectF seen = button_->shownRect();
  const QRectF spot = seen.adjusted(-kGap, -kGap, kGap, kGap);
  const bool right = seen.center().x() > overlay_->width() / 2.0;
  for (QWidget* w : all) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w);
    if (!area || scrollerOf(area, page_)) continue;
    QWidget* v = area->viewport();
    QRectF r(v->mapTo(overlay_, QPoint(0, 0)), v->size());
    auto* taker = dynamic_cast<TakesFloatingRoom*>(area);
    // A view that makes the room by shortening its viewport is measured as it was.
    if (taker) r.setHeight(r.height() + taker->roomOffViewport().value_or(floating_room::given(area)));
    const bool over = placed && area->isVisible() && scrollsUpAndDown(area) && r.left() < spot.right() &&
                      r.right() > spot.left() && r.top() < spot.bottom() && r.bottom() > spot.top();
    if (taker) {
      taker->setFloatingSpot(over ? std::optional<QRect>(spot.translated(-r.topLeft()).toAlignedRect()) : std::nullopt);
      // Room at the end, as much as the button covers of the area's lower part.
      int room = 0;
      if (over && shown && !taker->keepsSpotClear()) room = int(std::ceil(r.bottom() - spot.top()));
      floating_room::give(area, room);
      continue;
    }
    auto* scroll = qobject_cast<QScrollArea*>(area);
    QWidget* content = scroll ? scroll->widget() : nullptr;
    if (!content) continue;
    const Qt::Edge side = right ? Qt::RightEdge : Qt::LeftEdge;
    const int had = floating_room::sideGiven(area) == side ? floating_room::givenSide(area) : 0;
    bool reaches = false;
    if (over) {
      // Where the content stands with the area scrolled to its top, in the overlay: what
      // lies in the button's column at or below its top comes under it as the page scrolls.
      const QPointF origin(content->mapTo(overlay_, QPoint(0, 0)).x(), r.top());
      const int scrollable = area->verticalScrollBar()->maximum();
      for (QWidget* c : content->findChildren<QWidget*>()) {
        if (!isControl(c) || !c->isVisibleTo(content)) continue;
        QRectF part = QRectF(readPart(c)).translated(c->mapTo(content, QPoint(0, 0))).translated(origin);
        if (part.isEmpty()) continue;
        // Without the strip the content could stand that much further towards the button.
        if (right) part.setRight(part.right() + had);
        else part.setLeft(part.left() - had);
        if (part.right() > spot.left() && part.left() < spot.right() && part.bottom() > spot.top() &&
            part.top() < spot.bottom() + scrollable) {
          reaches = true;
          break;
        }
      }
    }
    int strip = 0;
    if (reaches) {
      const int own = floating_room::ownSideMargin(area, side).value_or(0);
      strip = right ? int(std::ceil(r.right() - spot.left())) - own : int(std::ceil(spot.right() - r.left())) - own;
    }
    floating_room::giveSide(area, side, std::max(0, strip));
    floating_room::give(area, 0);
  }
  running_ = false;
}
