#pragma once

#include "core/widgets/brand_views.h"
#include "core/widgets/dialogs.h"

#include <QUrl>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QGridLayout;
class QLabel;

// An outside brand's logo: its outline path on a 24 by 24 box, drawn at `size` in `color`.
QPixmap brandIcon(BrandMark mark, int size, const QColor& color, qreal dpr = 2.0);

// The five platform tiles: the web app across the whole width, then two per row, each
// (width − 10) / 2 wide, 10 apart.
class PlatformGrid : public QWidget {
  Q_OBJECT
 public:
  explicit PlatformGrid(QWidget* parent = nullptr);
  QList<QWidget*> tiles() const { return tiles_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void place(int width);
  QList<QWidget*> tiles_;
};

// The about box: the brand header with the tagline and the version, what Kestrove is,
// where it runs and how to get it, the maker's social pages, the licences and Close.
class AboutKestroveDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit AboutKestroveDialog(QWidget* parent = nullptr);
  // Opens `url` in the browser; when that fails and the dialog is still shown, copies it
  // and says "Link copied".
  void openLink(const QUrl& url);
  void openWebApp();
  void copyLink();
  QCoro::Task<void> showDesktopInstall();

 private:
  QLabel* version_ = nullptr;
};

// The summary of the data policy and the rules of use, as a bottom sheet that opens at
// 85 % of the window's height and is dragged by its handle up to 95 %.
class RulesSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  static constexpr double kOpenExtent = 0.85;
  static constexpr double kMaxExtent = 0.95;
  explicit RulesSheet(int hostHeight, QWidget* parent = nullptr);
  double extent() const { return extent_; }
  void setExtent(double e);  // kept within 0.85…0.95
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int hostHeight_;
  double extent_ = kOpenExtent;
  int dragFrom_ = -1;
  double dragExtent_ = kOpenExtent;
};

QCoro::Task<void> showAboutKestrove(QWidget* context);
QCoro::Task<void> showRulesAndPrivacy(QWidget* context);
