#pragma once

#include <QWidget>
#include <functional>

// The product's mark: the rig logo, optionally with the wordmark and tagline.
class KestroveMark : public QWidget {
  Q_OBJECT
 public:
  explicit KestroveMark(int size, bool wordmark = false, bool tagline = false, QWidget* parent = nullptr);
  static QString taglineText();  // the catalogue's tagline, or the English one before it is loaded
  static void setTaglineSource(std::function<QString()> source);
};

// The product name in one line: the leading part white, the trailing part orange.
class KestroveWordmark : public QWidget {
  Q_OBJECT
 public:
  explicit KestroveWordmark(double fontSize, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  static constexpr const char* kLeading = "Kest";
  static constexpr const char* kTrailing = "rove";

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont font_;
};

// The logo picture itself, painted from the built-in vector drawing.
class KestroveLogo : public QWidget {
  Q_OBJECT
 public:
  explicit KestroveLogo(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The full-window splash: the brand gradient, the mark with wordmark and tagline,
// then the given content, or an indeterminate progress bar.
class KestroveSplash : public QWidget {
  Q_OBJECT
 public:
  explicit KestroveSplash(QWidget* content = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Outside brands drawn by the About dialog, each as an outline on a 24 by 24 box.
enum class BrandMark { windows, googlePlay, facebook, youtube, instagram, tiktok, x, linkedin };
QString brandMarkPath(BrandMark mark);
