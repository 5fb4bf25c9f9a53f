#pragma once

#include <QWidget>

class BackButton;
class QHBoxLayout;
class QLabel;

// The app bar of a page: the core's back button at the start (it pops the page's
// navigator), the centred title and the actions at the end, on the theme's bar colour.
class PageBar : public QWidget {
  Q_OBJECT
 public:
  explicit PageBar(QWidget* page, bool showBack = true);
  void setTitle(const QString& title);
  QLabel* title() const { return title_; }
  BackButton* back() const { return back_; }
  // Adds an action at the end of the bar (the bar takes it over).
  void addAction(QWidget* action);

 private:
  BackButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  QWidget* balance_ = nullptr;
};
