#pragma once

#include <QMargins>
#include <QString>

class BackButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// Lays a form screen out in place, with no widget of its own between the screen and its
// parts: the app bar at the top (the core's back button, the title, then the screen's
// actions), anything the screen puts under the bar (a loading line), and the scrolled page
// that fills the rest of the height. The screen keeps the parts; this only builds them, and
// lives as long as the screen's build: the page goes into its scroll area when the
// ScreenPage goes out of scope, so the page and everything on it are polished together
// (a label hidden at first takes the page's style sheet like the ones shown).
class ScreenPage {
 public:
  // The page's room inside the scrolled body: 16 px from the sides and the top, 24 from
  // the bottom so the last field clears the window's edge.
  static constexpr QMargins kBodyMargins{16, 16, 16, 24};

  // Gives `screen` a column without margins and makes its app bar; the back button is
  // named `backName` and pops the navigator that holds `screen`.
  ScreenPage(QWidget* screen, const QString& backName);
  ~ScreenPage();
  ScreenPage(const ScreenPage&) = delete;
  ScreenPage& operator=(const ScreenPage&) = delete;

  QWidget* bar() const { return bar_; }
  BackButton* back() const { return back_; }
  // The title label, stretched between the back button and the actions.
  QLabel* title() const { return title_; }
  // Adds `action` at the end of the bar (after the ones added before it).
  void addAction(QWidget* action);
  // Adds `w` to the screen's column under the bar, above the body.
  void addUnderBar(QWidget* w);

  // Makes the scrolled body (vertical scrolling only) and the page it scrolls, laid out in
  // a `Layout` within kBodyMargins; the page is the layout's parentWidget().
  template <class Layout>
  Layout* addBody() {
    auto* layout = new Layout(makeBody());
    layout->setContentsMargins(kBodyMargins);
    return layout;
  }
  // The body's scroll area, once addBody made it; it holds the page once the build is done.
  QScrollArea* scroll() const { return scroll_; }

 private:
  QWidget* makeBody();

  QWidget* screen_;
  QVBoxLayout* column_ = nullptr;
  QWidget* bar_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  BackButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* page_ = nullptr;
};
