#pragma once

#include <QString>
#include <QTextCharFormat>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tesk {

class ScopeTable;
struct HighlightResult;

// Settings of a run; an unset field inherits.
struct Style {
  std::optional<uint32_t> foreground;
  std::optional<uint32_t> background;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<bool> underline;

  bool isEmpty() const { return !foreground && !background && !bold && !italic && !underline; }
  Style merge(const std::optional<Style>& other) const;
  bool operator==(const Style&) const = default;
};

struct TeskTheme {
  QString name;
  Style base;
  std::map<QString, Style> styles;
  bool dark = false;

  static const TeskTheme& light();
  static const TeskTheme& darkTheme();
};

QTextCharFormat textStyleFromStyle(const Style& style);

// Resolves scope ids of a result's scope table to styles, walking each scope's chain of
// names with fallback from a dotted name to its prefixes.
class CodeStyles {
 public:
  explicit CodeStyles(const TeskTheme& theme) : _theme(theme) {}
  const QTextCharFormat& of(const ScopeTable& table, int scopeId);
  const Style& styleOf(const ScopeTable& table, int scopeId);

 private:
  void fill(const ScopeTable& table, int scopeId);
  const TeskTheme& _theme;
  uint64_t _table = 0;
  std::vector<Style> _styles;
  std::vector<QTextCharFormat> _textStyles;
};

// One styled run; no style means the block's default.
struct CodeSpan {
  QString text;
  std::optional<QTextCharFormat> style;
};

std::vector<CodeSpan> documentSpans(const HighlightResult& result, CodeStyles& styles);
// The same for the lines from `fromLine` on (its spans start with the line's own text).
std::vector<CodeSpan> documentSpans(const HighlightResult& result, CodeStyles& styles, int fromLine);

}  // namespace tesk
