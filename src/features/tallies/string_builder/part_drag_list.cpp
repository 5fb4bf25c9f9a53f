#include "features/tallies/string_builder/part_drag_list.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "features/tallies/widgets/tally_parts.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

PartDragList::PartDragList(std::function<void(int, int)> onMove, QWidget* parent)
    : QWidget(parent), onMove_(std::move(onMove)) {
  setObjectName(QStringLiteral("partList"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(8);
  _mark = new QFrame(this);
  _mark->setObjectName(QStringLiteral("dropMark"));
  _mark->setFixedHeight(3);
  _mark->setStyleSheet(QStringLiteral("border-radius:1px;"));
  setStyleColour(_mark, "tint", schemeInForce().primary, 100);
  _mark->hide();
}

void PartDragList::addCard(QWidget* card, QWidget* handle) {
  layout_->addWidget(card);
  cards_ << card;
  handles_ << handle;
  if (handle) {
    handle->installEventFilter(this);
    handle->setCursor(Qt::OpenHandCursor);
  }
}

int PartDragList::dropIndex(const QList<int>& middles, int from, int y) {
  int to = 0;
  for (int i = 0; i < middles.size(); ++i)
    if (i != from && middles[i] < y) ++to;
  return to;
}

QList<int> PartDragList::_middles() const {
  QList<int> out;
  for (QWidget* c : cards_) out << c->geometry().center().y();
  return out;
}

void PartDragList::_showMark(int to) {
  // The mark sits in the gap the card would land in.
  QList<QWidget*> others = cards_;
  others.removeAt(from_);
  int y = 0;
  if (others.isEmpty()) y = 0;
  else if (to < others.size()) y = others[to]->geometry().top() - layout_->spacing() / 2 - 1;
  else y = others.last()->geometry().bottom() + layout_->spacing() / 2;
  _mark->setGeometry(0, std::max(0, y), width(), 3);
  _mark->show();
  _mark->raise();
}

void PartDragList::_end(bool drop, int y) {
  const int from = from_;
  const bool moved = moved_;
  if (from >= 0 && from < cards_.size()) {
    cards_[from]->setGraphicsEffect(nullptr);
    if (handles_[from]) handles_[from]->setCursor(Qt::OpenHandCursor);
  }
  _mark->hide();
  from_ = -1;
  moved_ = false;
  if (!drop || !moved || from < 0) return;
  const int to = dropIndex(_middles(), from, y);
  // The callback may rebuild the screen and delete this list: nothing runs after it.
  if (to != from && onMove_) onMove_(from, to);
}

bool PartDragList::eventFilter(QObject* watched, QEvent* event) {
  const int at = static_cast<int>(handles_.indexOf(static_cast<QWidget*>(watched)));
  if (at < 0) return QWidget::eventFilter(watched, event);
  auto* handle = handles_[at];
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      from_ = at;
      moved_ = false;
      pressY_ = handle->mapTo(this, e->position().toPoint()).y();
      handle->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (from_ != at) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      const int y = handle->mapTo(this, e->position().toPoint()).y();
      if (!moved_ && std::abs(y - pressY_) < QApplication::startDragDistance()) return true;
      if (!moved_) {
        moved_ = true;
        auto* faded = new QGraphicsOpacityEffect(cards_[at]);
        faded->setOpacity(0.55);
        cards_[at]->setGraphicsEffect(faded);
        handle->grabKeyboard();
      }
      _showMark(dropIndex(_middles(), from_, y));
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (from_ != at) return false;
      auto* e = static_cast<QMouseEvent*>(event);
      if (moved_) handle->releaseKeyboard();
      _end(true, handle->mapTo(this, e->position().toPoint()).y());
      return true;  // a drag, or a press on the handle, never opens the part
    }
    case QEvent::KeyPress:
      if (from_ == at && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (moved_) handle->releaseKeyboard();
        _end(false, 0);
        return true;
      }
      return false;
    default: return false;
  }
}
