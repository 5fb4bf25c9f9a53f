#include "features/sections/wrapped_label.h"

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

int WrappedLabel::heightForWidth(int width) const {
  const Key now{text(), font(), contentsMargins(), margin(), indent(), wordWrap(), textFormat(), alignment()};
  if (!(now == key_)) {
    key_ = now;
    answers_.fill(Answer{});
  }
  for (const Answer& a : answers_)
    if (a.width == width && a.height >= 0) return a.height;
  const int height = QLabel::heightForWidth(width);
  answers_[next_] = Answer{width, height};
  next_ = (next_ + 1) % answers_.size();
  return height;
}
