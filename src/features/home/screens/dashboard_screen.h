#pragma once

#include "core/theme/app_colors.h"

#include <QWidget>
#include <functional>

class QGridLayout;
class QToolButton;

// One dashboard tile: an icon on a 12 % tint of its colour and a title.
class FeatureCard : public QWidget {
  Q_OBJECT
 public:
  // `styleIndex` picks the tile's style from the styles of the scheme in force,
  // read at every paint so a change of appearance is followed.
  FeatureCard(QString title, QString glyph, int styleIndex, QString route, std::function<void()> onTap,
              QWidget* parent = nullptr);
  const QString& route() const { return route_; }
  const QString& title() const { return title_; }
  void setTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString title_, glyph_, route_;
  int styleIndex_;
  std::function<void()> onTap_;
};

// The square-cell grid rule: columns = W / 196 rounded up (at least 1), cells of
// (W - 16 (columns - 1)) / columns.
struct DashboardGrid {
  static int columns(double width);
  static double cellWidth(double width);
};

// The home screen: app bar with profile, sign-in and menu buttons, then the eleven
// feature tiles. Its texts follow the language of its catalogue scope.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  QList<FeatureCard*> tiles() const { return tiles_; }

  // Pushes a route when its screen exists, else tells the user it is not ready yet.
  static void open(QWidget* from, const QString& route);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void layoutTiles();
  QWidget* grid_ = nullptr;
  QList<FeatureCard*> tiles_;
  QToolButton* signIn_ = nullptr;
};
