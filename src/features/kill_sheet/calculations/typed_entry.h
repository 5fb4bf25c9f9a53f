#pragma once

#include "core/utils/quantity_input.h"

#include <QString>
#include <optional>

// One typed entry of a sheet as the engines use it: its number and its reading as a quantity
// above 0. The text is read when it first comes and again only when it changes, so a figure
// asked for a hundred times (a report asks for hundreds) reads nothing, and a text changed
// after an engine was made is the one the next figure uses.
class TypedEntry {
 public:
  // How the text is read: its number as a quantity of a kind (quantity, finite) or as a
  // plain number (rate, plain); its reading as a quantity above 0 (quantity, plain), as a
  // pump rate of strokes a minute (rate), or as any finite quantity (finite).
  enum class As { quantity, rate, plain, finite };

  TypedEntry() = default;
  TypedEntry(UnitKind kind, As as = As::quantity) : kind_(kind), as_(as) {}

  // Brings the entry up to `text`; reads it only when it is not the text last read. An
  // absent text (nullopt) is no number and is not blank.
  void follow(const QString& text);
  void follow(const std::optional<QString>& text);

  // The number, as the sheets read a stored text (storednum::read): none when the text is
  // absent, empty, unreadable, of another kind or beyond what it can be.
  const std::optional<double>& value() const { return value_; }
  double valueOr0() const { return value_.value_or(0.0); }
  // The reading (quantity::positive, positiveRate or finite, as the entry reads); an absent
  // text reads as a blank one.
  const quantity::Reading& reading() const { return reading_; }
  bool present() const { return present_; }
  bool blank() const { return blank_; }

 private:
  void read();

  UnitKind kind_ = UnitKind::length;
  As as_ = As::quantity;
  bool read_ = false, present_ = false, blank_ = true;
  QString text_;
  std::optional<double> value_;
  quantity::Reading reading_;
};
