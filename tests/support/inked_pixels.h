#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <vector>

// How many pixels of a picture hold any ink.
inline int inkedPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}
inline int inkedPixels(const QPixmap& pm) { return inkedPixels(pm.toImage()); }

// The values of an icon enum, from its first to `last`, whose 24 px icon is blank: a name the
// icon set does not hold draws nothing, so a mistyped one leaves an empty button.
template <typename Enum, typename Make>
std::vector<int> blankIcons(Enum last, Make make) {
  std::vector<int> blank;
  for (int i = 0; i <= int(last); ++i)
    if (inkedPixels(make(Enum(i)).pixmap(24, 24)) < 12) blank.push_back(i);
  return blank;
}
