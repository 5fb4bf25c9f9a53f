#include "tesk_highlight/theme.h"

#include "tesk_highlight/result.h"

#include <algorithm>

#include <QColor>
#include <QFont>

namespace tesk {

Style Style::merge(const std::optional<Style>& other) const {
  if (!other || other->isEmpty()) return *this;
  if (isEmpty()) return *other;
  Style r;
  r.foreground = other->foreground ? other->foreground : foreground;
  r.background = other->background ? other->background : background;
  r.bold = other->bold ? other->bold : bold;
  r.italic = other->italic ? other->italic : italic;
  r.underline = other->underline ? other->underline : underline;
  return r;
}

namespace {

struct Row {
  const char* scope;
  uint32_t light, lightBg, dark, darkBg;  // 0 = unset
  int flags;                              // 1 italic, 2 bold, 4 underline
};

const Row kRows[] = {
    {"comment", 0xFF687080, 0, 0xFF7F8792, 0, 1},
    {"comment.doc", 0xFF55705F, 0, 0xFF7E9A88, 0, 1},
    {"string", 0xFF1E7A3A, 0, 0xFF8BD49C, 0, 0},
    {"string.escape", 0xFF0E7C86, 0, 0xFF6BD9E3, 0, 0},
    {"interpolation", 0xFF2B2F36, 0, 0xFFD6DAE0, 0, 0},
    {"number", 0xFF9A5B00, 0, 0xFFF0B46A, 0, 0},
    {"keyword", 0xFFB0226E, 0, 0xFFFF7AB6, 0, 0},
    {"literal", 0xFF0B61B8, 0, 0xFF79B8FF, 0, 0},
    {"type", 0xFF6A3FB5, 0, 0xFFC4A5FF, 0, 0},
    {"type.builtin", 0xFF0B61B8, 0, 0xFF79B8FF, 0, 0},
    {"function", 0xFF8A4B08, 0, 0xFFFFD580, 0, 0},
    {"variable", 0xFF8A3FB5, 0, 0xFFE0A5FF, 0, 0},
    {"variable.language", 0xFFB0226E, 0, 0xFFFF7AB6, 0, 1},
    {"meta", 0xFF7A5CC0, 0, 0xFFB392F0, 0, 0},
    {"property", 0xFF0B61B8, 0, 0xFF79B8FF, 0, 0},
    {"punctuation", 0xFF5B616B, 0, 0xFF9BA3AE, 0, 0},
    {"operator", 0xFF5B616B, 0, 0xFF9BA3AE, 0, 0},
    {"tag", 0xFFB0226E, 0, 0xFFFF7AB6, 0, 0},
    {"attribute", 0xFF6A3FB5, 0, 0xFFC4A5FF, 0, 0},
    {"regexp", 0xFF0E7C86, 0, 0xFF6BD9E3, 0, 0},
    {"heading", 0xFF0B61B8, 0, 0xFF79B8FF, 0, 2},
    {"emphasis", 0, 0, 0, 0, 1},
    {"strong", 0, 0, 0, 0, 2},
    {"link", 0xFF0B61B8, 0, 0xFF79B8FF, 0, 4},
    {"code", 0xFF1E7A3A, 0, 0xFF8BD49C, 0, 0},
    {"quote", 0xFF687080, 0, 0xFF7F8792, 0, 1},
    {"addition", 0xFF1E7A3A, 0xFFE8F7EC, 0xFF8BD49C, 0xFF1B3325, 0},
    {"deletion", 0xFFB42318, 0xFFFDECEA, 0xFFFF9492, 0xFF3D1F20, 0},
    {"invalid", 0xFFB42318, 0, 0xFFFF9492, 0, 4},
};

TeskTheme makeTheme(bool dark) {
  TeskTheme t;
  t.name = dark ? QStringLiteral("dark") : QStringLiteral("light");
  t.dark = dark;
  t.base.foreground = dark ? 0xFFD6DAE0u : 0xFF2B2F36u;
  t.base.background = dark ? 0xFF16181Du : 0xFFFAFAFBu;
  for (const Row& r : kRows) {
    Style s;
    const uint32_t fg = dark ? r.dark : r.light, bg = dark ? r.darkBg : r.lightBg;
    if (fg) s.foreground = fg;
    if (bg) s.background = bg;
    if (r.flags & 1) s.italic = true;
    if (r.flags & 2) s.bold = true;
    if (r.flags & 4) s.underline = true;
    t.styles.emplace(QString::fromLatin1(r.scope), s);
  }
  return t;
}

}  // namespace

const TeskTheme& TeskTheme::light() {
  static const TeskTheme t = makeTheme(false);
  return t;
}

const TeskTheme& TeskTheme::darkTheme() {
  static const TeskTheme t = makeTheme(true);
  return t;
}

QTextCharFormat textStyleFromStyle(const Style& s) {
  QTextCharFormat f;
  if (s.foreground) f.setForeground(QColor::fromRgba(*s.foreground));
  if (s.background) f.setBackground(QColor::fromRgba(*s.background));
  if (s.bold) f.setFontWeight(*s.bold ? QFont::Bold : QFont::Normal);
  if (s.italic) f.setFontItalic(*s.italic);
  if (s.underline) f.setFontUnderline(*s.underline);
  return f;
}

void CodeStyles::fill(const ScopeTable& table, int scopeId) {
  if (_table != table.serial() || _styles.empty()) {
    _table = table.serial();
    _styles.assign(1, Style());
    _textStyles.assign(1, QTextCharFormat());
  }
  for (int i = int(_styles.size()); i <= scopeId && i < table.size(); ++i) {
    const Style parent = _styles[size_t(table.parent(i))];
    QString name = table.name(i);
    std::optional<Style> found;
    for (;;) {
      auto it = _theme.styles.find(name);
      if (it != _theme.styles.end()) {
        found = it->second;
        break;
      }
      const int dot = name.lastIndexOf(u'.');
      if (dot < 0) break;
      name.truncate(dot);
    }
    const Style merged = parent.merge(found);
    _styles.push_back(merged);
    _textStyles.push_back(textStyleFromStyle(merged));
  }
}

const QTextCharFormat& CodeStyles::of(const ScopeTable& table, int scopeId) {
  fill(table, scopeId);
  return _textStyles[size_t(std::min(scopeId, int(_textStyles.size()) - 1))];
}

const Style& CodeStyles::styleOf(const ScopeTable& table, int scopeId) {
  fill(table, scopeId);
  return _styles[size_t(std::min(scopeId, int(_styles.size()) - 1))];
}

std::vector<CodeSpan> documentSpans(const HighlightResult& result, CodeStyles& styles) {
  return documentSpans(result, styles, 0);
}

std::vector<CodeSpan> documentSpans(const HighlightResult& result, CodeStyles& styles, int fromLine) {
  std::vector<CodeSpan> out;
  const int lines = result.lineCount();
  for (int line = std::max(0, fromLine); line < lines; ++line) {
    if (line > fromLine) out.push_back(CodeSpan{QStringLiteral("\n"), std::nullopt});
    result.forEachSegment(line, [&](int s, int e, int scopeId) {
      CodeSpan span{result.text.mid(s, e - s), std::nullopt};
      if (scopeId != 0) span.style = styles.of(*result.scopes, scopeId);
      out.push_back(std::move(span));
    });
  }
  return out;
}

}  // namespace tesk
