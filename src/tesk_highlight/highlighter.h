#pragma once

#include "tesk_highlight/grammar.h"
#include "tesk_highlight/registry.h"
#include "tesk_highlight/result.h"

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

}  // namespace tesk
