#include "features/kill_sheet/calculations/typed_entry.h"

#include "features/shared/models/stored_number.h"

void TypedEntry::follow(const QString& text) {
  if (read_ && present_ && text_ == text) return;
  text_ = text;
  present_ = true;
  read();
}

void TypedEntry::follow(const std::optional<QString>& text) {
  if (text) return follow(*text);
  if (read_ && !present_) return;
  text_.clear();
  present_ = false;
  read();
}

void TypedEntry::read() {
  read_ = true;
  blank_ = !present_ || quantity::isBlank(text_);
  const QString& text = present_ ? text_ : QString();
  switch (as_) {
    case As::quantity:
    case As::finite: value_ = present_ ? storednum::read(text, kind_) : std::nullopt; break;
    case As::rate:
    case As::plain: value_ = present_ ? storednum::read(text) : std::nullopt; break;
  }
  switch (as_) {
    case As::quantity:
    case As::plain: reading_ = quantity::positive(text, kind_); break;
    case As::rate: reading_ = quantity::positiveRate(text); break;
    case As::finite: reading_ = quantity::finite(text, kind_); break;
  }
}
