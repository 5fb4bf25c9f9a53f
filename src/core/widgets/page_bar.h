#pragma once

#include <QMargins>
#include <QWidget>

class BackButton;
class QHBoxLayout;
class QLabel;

// Gives `bar` the app bar's look (the theme's bar colour, 56 px high) and its row of
// parts, laid out within `margins`. For bars that build their own parts; PageBar is one.
QHBoxLayout* appBarRow(QWidget* bar, const QMargins& margins = QMargins(8, 0, 8, 0));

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
