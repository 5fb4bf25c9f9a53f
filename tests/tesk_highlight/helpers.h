#pragma once

#include "tesk_highlight/highlighter.h"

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
