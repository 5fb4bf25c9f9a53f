#pragma once

// Keeps the assistant's floating button off the page's controls. Controls that stay put at
// the foot of the page (a bar of actions) lift the button above them; scrolling content gets
// room at its end beneath the button, so that scrolled down it stands clear of it. Runs again
// whenever the page lays itself out, shows or hides a part, or the button moves.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <optional>

class FloatingAgentButton;
class QWidget;

class ButtonClearance : public QObject {
  Q_OBJECT
 public:
  // `page` is what the button floats over; both stand in `overlay`, at its origin.
  ButtonClearance(QWidget* overlay, QWidget* page, FloatingAgentButton* button);
  ~ButtonClearance() override;

  // Gaps kept between the button and what it keeps clear of.
  static constexpr int kGap = 8;
  // Only controls in the lowest part of the window lift the button (the share of its height).
  static constexpr double kFootShare = 0.35;

  // Runs now (the overlay and tests; otherwise it runs once per turn of the event loop).
  void run();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void schedule();
  QPointer<QWidget> overlay_;
  QPointer<QWidget> page_;
  QPointer<FloatingAgentButton> button_;
  bool scheduled_ = false;
  bool running_ = false;
};
