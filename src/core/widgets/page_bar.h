#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The app bar of a page: a back button at the start (it pops the page's navigator), the
// centred title and the actions at the end; the back arrow follows the reading direction.
class PageBar : public QWidget {
  Q_OBJECT
 public:
  explicit PageBar(QWidget* page, bool showBack = true);
  void setTitle(const QString& title);
  QLabel* title() const { return title_; }
  QToolButton* back() const { return back_; }
  // Adds an action at the end of the bar (the bar takes it over).
  void addAction(QWidget* action);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void applyDirection();
  QWidget* page_;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  QWidget* balance_ = nullptr;
};
