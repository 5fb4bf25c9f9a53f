#pragma once

#include "tesk_highlight/grammar.h"
#include "tesk_highlight/registry.h"
#include "tesk_highlight/result.h"

#include <vector>

namespace tesk {

// Colours source code: turns a text into contiguous tokens tagged with nested scopes.
// Single-threaded by design: compiled grammars, block-rule expansions and the fast matchers'
// capture slots are process-wide caches without locks, so every call comes from the UI
// thread (the code-block view is the only caller).
class Highlighter {
 public:
  explicit Highlighter(const LanguageRegistry* registry) : _registry(registry) {}
  // Throws GrammarException when the grammar (or one it embeds) is broken; never fails on
  // the text itself.
  HighlightResult highlight(const QString& text, const GrammarPtr& grammar) const;

 private:
  const LanguageRegistry* _registry;
};

struct ScanPoint;
class Scanner;

// The highlight of a text that grows (a code block that is still arriving). A text that
// extends the last one is scanned again only from the last point of the last scan before
// which no match read the end of the text (a line start, a token's end inside a long line,
// or where a search over a comment or a block of plain text stopped), with the scanner's
// state there, so each update costs about what was appended; the tokens are the ones a
// whole highlight of the text gives.
class GrowingHighlight {
 public:
  GrowingHighlight(const LanguageRegistry* registry, GrammarPtr grammar);
  ~GrowingHighlight();
  GrowingHighlight(const GrowingHighlight&) = delete;
  GrowingHighlight& operator=(const GrowingHighlight&) = delete;
  // Highlights `text`; `extendsLast`: the caller checked that it starts with the text of the
  // last update. Returns the offset (a line start) before which the tokens are those of the
  // last update. Throws GrammarException as Highlighter::highlight does.
  int update(const QString& text, bool extendsLast);
  // The tokens of the last update.
  HighlightResult result() const;
  const QString& text() const { return _text; }
  // Whether the last update scanned the text from the start.
  bool scannedWhole() const { return _whole; }

 private:
  const LanguageRegistry* _registry;
  GrammarPtr _grammar;
  QString _text;
  std::shared_ptr<ScopeTable> _scopes;
  TokenBuffer _tokens;
  std::vector<ScanPoint> _points;
  // Kept from one update to the next over _text and the scope table (its scopes' ids
  // stay known), made anew with the table when the text is scanned whole.
  std::unique_ptr<Scanner> _scanner;
  bool _resumable = false, _whole = true;
  int _lastLine = 0;  // where the last line of _text starts
  int scanWhole();
};

}  // namespace tesk
