#pragma once

#include "tesk_highlight/highlighter.h"
#include "tesk_highlight/scanner.h"

#include <QString>

namespace hl {

inline const tesk::LanguageRegistry& registry() {
  static const tesk::LanguageRegistry r;
  return r;
}

inline tesk::HighlightResult run(const char* language, const QString& text) {
  tesk::Highlighter h(&registry());
  return h.highlight(text, registry().resolve(QString::fromLatin1(language)));
}

// Highlights as Highlighter::highlight does, and tells whether the scan stopped because it
// spent its step budget.
inline tesk::HighlightResult scan(const tesk::GrammarPtr& grammar, const QString& text, bool* budgetSpent) {
  tesk::HighlightResult r;
  r.text = text;
  r.scopes = std::make_shared<tesk::ScopeTable>();
  tesk::TokenBuffer tokens(std::max(16, int(text.size()) / 6));
  tesk::Scanner scanner(r.text, &registry(), tokens, *r.scopes);
  scanner.scan(tesk::CompiledGrammar::of(grammar).root());
  *budgetSpent = scanner.budgetSpent();
  r.count = tokens.count;
  r.ends = std::move(tokens.ends);
  r.scopeIds = std::move(tokens.scopeIds);
  return r;
}

// Whether a scope or one of the scopes around it is named `prefix` or `prefix.*`.
inline bool within(const tesk::ScopeTable& scopes, int scopeId, const QString& prefix) {
  for (int id = scopeId; id > 0; id = scopes.parent(id)) {
    const QString name = scopes.name(id);
    if (name == prefix || name.startsWith(prefix + u'.')) return true;
  }
  return false;
}

// The scope path ("string > interpolation") that covers every character of the n-th
// occurrence of needle, or "<mixed>" when it spans several scopes.
inline QString scopeOf(const tesk::HighlightResult& r, const QString& needle, int occurrence = 0) {
  int at = -1;
  for (int i = 0; i <= occurrence; ++i) {
    at = r.text.indexOf(needle, at + 1);
    if (at < 0) return QStringLiteral("<absent>");
  }
  int id = -2;
  for (int i = 0, s = 0; i < r.count; s = r.ends[size_t(i)], ++i) {
    const int e = r.ends[size_t(i)];
    if (e <= at || s >= at + needle.size()) continue;
    if (id != -2 && id != r.scopeIds[size_t(i)]) return QStringLiteral("<mixed>");
    id = r.scopeIds[size_t(i)];
  }
  return id < 0 ? QStringLiteral("<none>") : r.scopes->path(id);
}

inline std::string path(const tesk::HighlightResult& r, const char* needle, int occurrence = 0) {
  return scopeOf(r, QString::fromUtf8(needle), occurrence).toStdString();
}

}  // namespace hl
