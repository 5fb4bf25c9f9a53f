#pragma once

#include "core/runtime/clock.h"
#include "core/theme/app_colors.h"
#include "features/shared/help/screen_help_topic.h"

#include <QWidget>
#include <functional>
#include <optional>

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
  // Whether the title fits under the icon at a legible size (see `titleLayout`).
  bool titleFits() const { return titleLayout().fits; }
  // The largest title size (px) this tile's title fits at, and whether it needs the
  // smaller icon; the dashboard gives every tile the size and icon of the tightest one.
  std::pair<int, bool> bestTitleFit() const;
  void setTitleLimit(int px, bool smallIcon);
  // A feature tile has a guide: its information icon (object name "tile-info:" + route) and a
  // long press open it, with the tile's tap as the guide's open action.
  void setHelpTopic(std::optional<ScreenHelpTopic> topic);
  static constexpr std::chrono::milliseconds kLongPress{500};

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Where the icon disc and the title go. A title too long for one line at 15 px (a
  // translation, or a narrow cell) gets two lines, then a smaller icon, then a smaller
  // size down to 11 px, so it is never cut at the tile's edge.
  struct TitleLayout {
    QRectF disc, text;
    QFont font;
    bool smallIcon = false;
    bool fits = false;
  };
  TitleLayout titleLayout() const { return titleLayout(maxTitlePx_, smallIcon_); }
  TitleLayout titleLayout(int maxPx, bool smallIconOnly) const;

  void showHelp();
  void placeInfo();

  QString title_, glyph_, route_;
  std::optional<ScreenHelpTopic> topic_;
  QToolButton* info_ = nullptr;
  TimerId pressTimer_ = 0;
  bool longPressed_ = false;
  int maxTitlePx_ = 15;
  bool smallIcon_ = false;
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
