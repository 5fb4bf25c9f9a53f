#pragma once

// The entry to the trip sheet: the advanced sheet (the trip dashboard), the lite set-up,
// and, once the current trip holds a reading, straight back to the live sheet.

#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class TripController;

class TripModeSelectionScreen : public QWidget {
  Q_OBJECT
 public:
  // `controller` may be absent: the screen then offers no way back to a live sheet.
  explicit TripModeSelectionScreen(TripController* controller, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  QPointer<TripController> controller_;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
};
