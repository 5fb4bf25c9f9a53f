#pragma once

// Where the values of one assistant turn may come from: every text the user typed, a
// file gave, a tool answered or memory held, and the numbers read from them.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>

enum class ValueParent { user, file, tool, memory };  // also the order of every lookup

// A number as it was written: its value and the decimal places it was written with
// (fractions count as 4).
struct WrittenNumber {
  int decimals = 0;
  double value = 0;
  bool operator==(const WrittenNumber&) const = default;
};

class ValueSources {
 public:
  static constexpr int kParents = 4;

  void add(ValueParent parent, const QString& text);
  void addUser(const QString& text) { add(ValueParent::user, text); }
  void addTool(const QString& text) { add(ValueParent::tool, text); }
  void addMemory(const QString& text) { add(ValueParent::memory, text); }

  // A copy whose user texts are only these; file, tool and memory stay as they are.
  ValueSources withUserTexts(const QStringList& userTexts) const;

  // The first parent that holds the value at the precision it was written in. A number
  // counts its own decimals (12.0 has none); a text is read as written ("12.0" has one).
  std::optional<ValueParent> parentOf(double value) const;
  std::optional<ValueParent> parentOf(const QString& written) const;
  bool hasNumber(double value) const { return parentOf(value).has_value(); }
  bool hasNumber(const QString& written) const { return parentOf(written).has_value(); }
  // Whether a recorded text holds this one, both flattened (lower case, no blanks,
  // hyphens, underscores or dashes).
  bool hasText(const QString& text) const;
  // The figures with units that nothing holds and that are no known constant, in order.
  QStringList unsourcedFigures(const QString& text) const;

  const QStringList& texts(ValueParent parent) const { return texts_[index(parent)]; }
  const std::set<double>& numbers(ValueParent parent) const { return numbers_[index(parent)]; }

  // The shared readers of written numbers.
  static QList<WrittenNumber> numbersIn(const QString& text);
  static QString westernDigits(const QString& text);
  // One written number ("9 5/8", "1,234.5", "12,5"), or none.
  static std::optional<WrittenNumber> readWritten(const QString& text);
  // x at `decimals` places, halves away from zero; at most 15 places, in floating point.
  static double roundTo(double x, int decimals);
  // The decimals of a number's shortest text (0 for a whole number), at most 15.
  static int decimalsOf(double value);
  static QString flat(const QString& text);

 private:
  static int index(ValueParent p) { return static_cast<int>(p); }
  std::optional<ValueParent> parentOf(const WrittenNumber& n) const;
  std::array<QStringList, kParents> texts_;
  std::array<std::set<double>, kParents> numbers_;
};
