#pragma once

// The look of a grid sheet kept apart from its data: column order, titles, widths,
// row height, theme, column colours and alignments, per-cell styles, conditional
// rules and merges; with their JSON forms.

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/utils/json_fwd.h"

QString cellKey(const QString& rowKey, const QString& column);
// Split at the first "|".
std::pair<QString, QString> splitCellKey(const QString& key);

enum class CellAlign { start, center, end };
enum class VAlign { top, middle, bottom };
enum class TextTurn { none, up, down };
enum class NumberStyle { general, number, currency, percent, comma, text };
enum class CondOp { greater, less, between, equal, notEqual, contains, empty, notEmpty, duplicate };

QString nameOf(CellAlign v);
QString nameOf(VAlign v);
QString nameOf(TextTurn v);
QString nameOf(NumberStyle v);
QString nameOf(CondOp v);
std::optional<CellAlign> cellAlignByName(const QString& name);
std::optional<VAlign> vAlignByName(const QString& name);
std::optional<TextTurn> textTurnByName(const QString& name);
std::optional<NumberStyle> numberStyleByName(const QString& name);
CondOp condOpByName(const QString& name);  // greater when unrecognised

// Border bits.
inline constexpr int kBorderTop = 1, kBorderRight = 2, kBorderBottom = 4, kBorderLeft = 8, kBorderThickBottom = 16;

// Every field may be unset; an unset field says nothing. "Copy with" is a copy and
// an assignment (std::nullopt unsets a field).
struct CellStyle {
  std::optional<QString> font{};
  std::optional<double> size{};
  std::optional<bool> bold{};
  std::optional<bool> italic{};
  std::optional<bool> underline{};
  std::optional<long long> color{};
  std::optional<long long> fill{};
  std::optional<QString> hAlign{};
  std::optional<VAlign> vAlign{};
  std::optional<bool> wrap{};
  std::optional<TextTurn> turn{};
  std::optional<int> indent{};
  std::optional<int> borders{};
  std::optional<NumberStyle> number{};
  std::optional<int> decimals{};

  Json toJson() const;
  static CellStyle fromJson(const Json& j);
  // The override's set fields win.
  CellStyle merge(const CellStyle& over) const;
  // True when the JSON form is "{}".
  bool isEmpty() const;
  QString jsonText() const;

  bool operator==(const CellStyle& o) const { return jsonText() == o.jsonText(); }
  bool operator!=(const CellStyle& o) const { return !(*this == o); }

  // Every field of `s` (a CellStyle, const or not), in declaration order: a new field joins
  // here so that merge sees it.
  template <class Style>
  static auto fieldsOf(Style& s) {
    return std::tie(s.font, s.size, s.bold, s.italic, s.underline, s.color, s.fill, s.hAlign, s.vAlign, s.wrap, s.turn,
                    s.indent, s.borders, s.number, s.decimals);
  }
};
size_t qHash(const CellStyle& s, size_t seed = 0);

struct CondRule {
  QString id;  // a new UUID when none is read
  QString column = QStringLiteral("*");
  CondOp op = CondOp::greater;
  QString a;
  QString b;
  CellStyle style;

  Json toJson() const;
  static std::optional<CondRule> fromJson(const Json& j);
  bool test(const QString& cellText, int count = 1) const;
  bool operator==(const CondRule&) const = default;
};

struct CellMerge {
  QString row;
  QString from;
  QString to;
  Json toJson() const;
  static std::optional<CellMerge> fromJson(const Json& j);
  bool operator==(const CellMerge&) const = default;
};

class SheetLayout {
 public:
  static constexpr double kDefaultRowHeight = 46;

  std::optional<QStringList> columns;
  QMap<QString, QString> titles;
  QMap<QString, double> widths;
  double rowHeight = kDefaultRowHeight;
  QString theme = QStringLiteral("steel");
  QMap<QString, long long> columnColors;
  QMap<QString, CellAlign> aligns;
  QMap<QString, CellStyle> cells;
  std::vector<CondRule> conditions;
  std::vector<CellMerge> merges;

  virtual ~SheetLayout() = default;
  // A copy of the same kind, so that operations changing one field keep a
  // subclass's own fields.
  virtual std::unique_ptr<SheetLayout> clone() const { return std::make_unique<SheetLayout>(*this); }

  // Never throws: values of the wrong kind read as absent.
  static SheetLayout fromJson(const Json& j);
  Json toJson() const;
  virtual Json extraJson() const;  // an empty object here
  virtual bool isDefault() const;
  std::optional<CellAlign> alignOf(const QString& column) const;

  // The effective style of a cell: its own style, then every matching rule merged in order.
  // `count` gives the duplicate count of a text; without it duplicate rules are skipped.
  std::optional<CellStyle> effectiveStyle(const QString& rowKey, const QString& column, const QString& text,
                                          const std::function<int(const QString&)>* count = nullptr) const;

  bool operator==(const SheetLayout& o) const;
};

// A cell text read as a number: commas, blanks and "$" dropped, a trailing "%" divides by 100.
std::optional<double> cellNumber(const QString& text);
// Display text of a cell under a style's number format.
QString applyNumberStyle(const QString& text, const std::optional<CellStyle>& style, int defaultDecimals);
