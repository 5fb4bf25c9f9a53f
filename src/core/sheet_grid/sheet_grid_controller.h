#pragma once

// Owned by a screen that shows a grid: scrolls the grid to a row and flashes it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "core/runtime/change_notifier.h"
#include "core/runtime/clock.h"

#include <QScrollBar>
class QVariantAnimation;

class SheetGridController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kScrollMs = 350;
  static constexpr int kFlashMs = 1600;

  explicit SheetGridController(QObject* parent = nullptr);
  ~SheetGridController() override;

  // The grid's vertical scroll bar (values in unzoomed pixels), or none while no grid is shown.
  void attach(QScrollBar* bar);
  void detach(QScrollBar* bar);
  QScrollBar* scrollBar() const { return bar_; }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h) { rowHeight_ = h; }
  // The row being flashed.
  ValueNotifier<std::optional<QString>>& highlight() { return highlight_; }

  // Where scrolling to a shown position comes to rest: two rows below the top.
  int targetOf(int position) const;
  // Animates there (ease-out cubic) and, with a key, flashes that row.
  void scrollToRow(int position, const std::optional<QString>& key = std::nullopt);
  // Goes there at once, without a flash.
  void jumpNearRow(int position);
  // The offset the running animation is heading for, or none.
  std::optional<int> animatingTo() const;
  // Ends a running animation at its target (a view closing, a test).
  void finishScroll();

 private:
  QPointer<QScrollBar> bar_;
  double rowHeight_ = 46;
  ValueNotifier<std::optional<QString>> highlight_;
  QPointer<QVariantAnimation> anim_;
  std::optional<int> animTarget_;
  TimerId flashTimer_ = 0;
};
