#include "tesk_highlight/result.h"

#include <algorithm>

namespace tesk {

int ScopeTable::nameId(const QString& name) {
  auto it = _nameIds.constFind(name);
  if (it != _nameIds.constEnd()) return *it;
  _names.push_back(name);
  const int id = int(_names.size()) - 1;
  _nameIds.insert(name, id);
  return id;
}

int ScopeTable::push(int parent, const QString& name) {
  const int n = nameId(name);
  const qint64 key = qint64(parent) * 65536 + n;
  auto it = _byKey.constFind(key);
  if (it != _byKey.constEnd()) return *it;
  const int id = int(_parents.size());
  _parents.push_back(parent);
  _scopeNames.push_back(n);
  _byKey.insert(key, id);
  return id;
}

QString ScopeTable::path(int scopeId) const {
  QStringList parts;
  for (int s = scopeId; s > 0; s = _parents[size_t(s)]) parts.prepend(name(s));
  return parts.join(QStringLiteral(" > "));
}

void TokenBuffer::grow() {
  ends.resize(ends.size() * 2);
  scopeIds.resize(scopeIds.size() * 2);
}

std::vector<int32_t> computeLineStarts(const QString& text) {
  std::vector<int32_t> starts{0};
  for (int i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts.push_back(i + 1);
  return starts;
}

const std::vector<int32_t>& HighlightResult::lineStarts() const {
  if (!_lineStarts) _lineStarts = computeLineStarts(text);
  return *_lineStarts;
}

int HighlightResult::lineStart(int line) const {
  const auto& s = lineStarts();
  if (line < 0 || line >= int(s.size())) return int(text.size());
  return s[size_t(line)];
}

int HighlightResult::lineEnd(int line) const {
  const auto& s = lineStarts();
  if (line < 0 || line >= int(s.size())) return int(text.size());
  int end = line + 1 < int(s.size()) ? s[size_t(line + 1)] - 1 : int(text.size());
  if (end > s[size_t(line)] && text[end - 1] == u'\r') --end;
  return end;
}

void HighlightResult::forEachSegment(int line, const std::function<void(int, int, int)>& callback) const {
  const int a = lineStart(line), b = lineEnd(line);
  if (a >= b) return;
  auto first = std::upper_bound(ends.begin(), ends.begin() + count, a);
  for (int i = int(first - ends.begin()); i < count; ++i) {
    const int start = i == 0 ? 0 : ends[size_t(i - 1)];
    if (start >= b) break;
    callback(std::max(start, a), std::min(int(ends[size_t(i)]), b), scopeIds[size_t(i)]);
  }
}

}  // namespace tesk
