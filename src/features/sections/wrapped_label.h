#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <array>

// A word-wrapped label that remembers its heights for the last few widths it was asked
// about. QLabel lays its text out again on every call, and nested box layouts ask each
// wrapped label several times per pass, at more than one width; a page of several hundred
// of them spent most of a relayout shaping the same texts. The answers hold while the
// text, font, margins and alignment they came from are the same.
class WrappedLabel : public QLabel {
 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;

 private:
  struct Key {
    QString text;
    QFont font;
    QMargins contents;
    int margin = 0, indent = 0;
    bool wordWrap = false;
    Qt::TextFormat format = Qt::AutoText;
    Qt::Alignment alignment;
    bool operator==(const Key&) const = default;
  };
  struct Answer {
    int width = -1, height = -1;
  };
  mutable Key key_;
  mutable std::array<Answer, 4> answers_{};
  mutable std::size_t next_ = 0;
};
