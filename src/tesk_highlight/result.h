#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tesk {

// Interned nested scopes of one highlight call. Scope id 0 is the root.
class ScopeTable {
 public:
  ScopeTable() : _parents{-1}, _scopeNames{-1}, _serial(++_nextSerial) {}
  // Distinct for every table made in this process (addresses may be reused).
  uint64_t serial() const { return _serial; }
  int push(int parent, const QString& name);
  int nameId(const QString& name);
  int parent(int scopeId) const { return _parents[size_t(scopeId)]; }
  // The name of a scope ("" for the root).
  QString name(int scopeId) const {
    const int n = _scopeNames[size_t(scopeId)];
    return n < 0 ? QString() : _names[n];
  }
  // The chain of names from the root, joined by " > " ("string > interpolation").
  QString path(int scopeId) const;
  int size() const { return int(_parents.size()); }
  const QStringList& names() const { return _names; }

 private:
  QStringList _names;
  QHash<QString, int> _nameIds;
  std::vector<int> _parents;
  std::vector<int> _scopeNames;
  QHash<qint64, int> _byKey;
  uint64_t _serial;
  static inline uint64_t _nextSerial = 0;
};

// Leaves the new elements of a vector of plain values unwritten: a token array is written
// before it is read, and zeroing one sized for a long text (room for a token per five code
// units) cost more than scanning a line-based grammar's text.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    static_assert(std::is_trivially_default_constructible_v<U>);
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TokenArray = std::vector<int32_t, UnsetAllocator<int32_t>>;

// Two growing arrays of token ends and scope ids; neighbours with one scope merge.
struct TokenBuffer {
  explicit TokenBuffer(int capacity = 16)
      : ends(size_t(std::max(capacity, 1))), scopeIds(size_t(std::max(capacity, 1))) {}
  TokenArray ends;
  TokenArray scopeIds;
  int count = 0;
  int lastEnd = 0;
  // Closes the text up to offset with that scope (nothing when offset is not past the last end).
  void emitToken(int offset, int scopeId) {
    if (offset <= lastEnd) return;
    lastEnd = offset;
    if (count > 0 && scopeIds[size_t(count - 1)] == scopeId) {
      ends[size_t(count - 1)] = offset;
      return;
    }
    if (size_t(count) >= ends.size()) grow();
    ends[size_t(count)] = offset;
    scopeIds[size_t(count)] = scopeId;
    ++count;
  }

 private:
  void grow();
};

std::vector<int32_t> computeLineStarts(const QString& text);

struct HighlightResult {
  QString text;
  std::shared_ptr<ScopeTable> scopes;
  int count = 0;
  TokenArray ends;
  TokenArray scopeIds;

  int lineCount() const { return int(lineStarts().size()); }
  int lineStart(int line) const;
  int lineEnd(int line) const;
  void forEachSegment(int line, const std::function<void(int start, int end, int scopeId)>& callback) const;
  const std::vector<int32_t>& lineStarts() const;

 private:
  mutable std::optional<std::vector<int32_t>> _lineStarts;
};

}  // namespace tesk
