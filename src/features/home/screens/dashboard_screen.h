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
  FeatureCard(QString title, QString glyph, HomeFeatureStyle style, QString route, std::function<void()> onTap,
              QWidget* parent = nullptr);
  const QString& route() const { return route_; }
  const QString& title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString title_, glyph_, route_;
  HomeFeatureStyle style_;
  std::function<void()> onTap_;
};

// The square-cell grid rule: columns = W / 196 rounded up (at least 1), cells of
// (W - 16 (columns - 1)) / columns.
struct DashboardGrid {
  static int columns(double width);
  static double cellWidth(double width);
};

// The home screen: app bar with profile, sign-in and menu buttons, then the eleven
// feature tiles.
class DashboardScreen : public QWidget {
  Q_OBJECT
 public:
  explicit DashboardScreen(QWidget* parent = nullptr);
  QList<FeatureCard*> tiles() const { return tiles_; }

  // Pushes a route when its screen exists, else tells the user it is not ready yet.
  static void open(QWidget* from, const QString& route);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void build();
  void layoutTiles();
  QWidget* grid_ = nullptr;
  QList<FeatureCard*> tiles_;
  QToolButton* signIn_ = nullptr;
};
