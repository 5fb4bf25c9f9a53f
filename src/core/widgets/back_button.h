#pragma once

#include <QPointer>
#include <QToolButton>
#include <functional>

// The back button of every app bar: one size, the white arrow on the bar, the tooltip
// "Back", and the arrow pointing back in the reading direction (to the right in Arabic).
// A click pops the navigator that holds `page` (after the page's leave guard agrees);
// a page whose back does more first (the file store climbs out of a folder, the guest
// wall asks its host) gives the button its own action.
class BackButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kSize = 40;
  static constexpr int kIconSize = 24;

  explicit BackButton(QWidget* page, QWidget* parent = nullptr);
  // What a click does in place of popping the page.
  void setAction(std::function<void()> action);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyDirection();
  QPointer<QWidget> page_;
  std::function<void()> action_;
};
