#pragma once

#include "core/theme/color_scheme.h"
#include "features/shared/help/screen_help_topic.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <optional>

class AppLocalizations;
class QPainter;

// The example drawing of a screen guide: a small vector picture of what the feature gives,
// painted on a 320 × 180 canvas scaled to the view, in the theme's colours. Its numbers are
// fixed examples in oilfield units; only its word labels come from the catalogue. It is never
// mirrored: in Arabic each label only reads in its own script's direction.
class HelpDrawing : public QWidget {
  Q_OBJECT
 public:
  explicit HelpDrawing(ScreenHelpTopic topic, QWidget* parent = nullptr);
  ScreenHelpTopic topic() const { return topic_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width * 180 / 320; }
  QSize sizeHint() const override { return QSize(320, 180); }

  // What a drawing reads from its surroundings.
  struct Ink {
    ColorScheme scheme;
    const AppLocalizations* strings = nullptr;
    QFont base;
    bool operator==(const Ink& o) const { return scheme == o.scheme && strings == o.strings && base == o.base; }
  };
  // Paints the topic's drawing, background included, into `size` (any device).
  static void paint(QPainter& p, QSizeF size, ScreenHelpTopic topic, const Ink& ink);
  // Whether a drawing with `next` must be painted again after one with `previous`.
  static bool shouldRepaint(ScreenHelpTopic previousTopic, const Ink& previous, ScreenHelpTopic nextTopic,
                            const Ink& next) {
    return previousTopic != nextTopic || !(previous == next);
  }
  // 999.6 -> "1,000", 1500 -> "1,500", 500 -> "500".
  static QString thousands(double value);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  Ink currentInk() const;
  ScreenHelpTopic topic_;
  QPixmap cache_;
  std::optional<Ink> cachedInk_;
};
