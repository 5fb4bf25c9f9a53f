#pragma once

// A map that keeps its keys in insertion order, as the tally files write them. Setting a
// key that is already there keeps its place. Lookups in a large map (the engine's cell
// results) go through a hash index, so it stays fast.

#include <QHash>
#include <optional>
#include <utility>
#include <vector>

template <typename K, typename V>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;

  bool isEmpty() const { return _items.empty(); }
  int size() const { return static_cast<int>(_items.size()); }
  bool contains(const K& key) const { return _at(key) >= 0; }

  const V* find(const K& key) const {
    const int at = _at(key);
    return at < 0 ? nullptr : &_items[static_cast<size_t>(at)].second;
  }
  std::optional<V> value(const K& key) const {
    const V* v = find(key);
    return v ? std::optional<V>(*v) : std::nullopt;
  }
  V valueOr(const K& key, const V& fallback) const {
    const V* v = find(key);
    return v ? *v : fallback;
  }

  void set(const K& key, V value) {
    const int at = _at(key);
    if (at >= 0) {
      _items[static_cast<size_t>(at)].second = std::move(value);
      return;
    }
    _items.emplace_back(key, std::move(value));
    if (_items.size() == kIndexFrom) _reindex();
    else if (_items.size() > kIndexFrom) _index.insert(key, static_cast<int>(_items.size() - 1));
  }

  bool remove(const K& key) {
    const int at = _at(key);
    if (at < 0) return false;
    _items.erase(_items.begin() + at);
    _reindex();
    return true;
  }

  // Drops the entries from position `size` on.
  void truncate(int size) {
    if (size < 0 || static_cast<size_t>(size) >= _items.size()) return;
    if (static_cast<size_t>(size) < kIndexFrom) {
      _items.erase(_items.begin() + size, _items.end());
      _index.clear();
      return;
    }
    for (size_t i = static_cast<size_t>(size); i < _items.size(); ++i) _index.remove(_items[i].first);
    _items.erase(_items.begin() + size, _items.end());
  }

  void clear() {
    _items.clear();
    _index.clear();
  }

  auto begin() const { return _items.begin(); }
  auto end() const { return _items.end(); }
  const std::vector<Entry>& entries() const { return _items; }

  // Equal when the same keys hold the same values in the same order.
  bool operator==(const OrderedMap& o) const { return _items == o._items; }
  bool operator!=(const OrderedMap& o) const { return !(*this == o); }

 private:
  // A row's few cells are found by a look along them; a hash index is kept only from this
  // many keys on, so the thousands of small maps a tally computes make no hash each.
  static constexpr size_t kIndexFrom = 8;

  int _at(const K& key) const {
    if (_items.size() < kIndexFrom) {
      for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].first == key) return static_cast<int>(i);
      return -1;
    }
    auto it = _index.constFind(key);
    return it == _index.constEnd() ? -1 : it.value();
  }
  void _reindex() {
    _index.clear();
    if (_items.size() < kIndexFrom) return;
    _index.reserve(static_cast<qsizetype>(_items.size()));
    for (size_t i = 0; i < _items.size(); ++i) _index.insert(_items[i].first, static_cast<int>(i));
  }

  std::vector<Entry> _items;
  QHash<K, int> _index;  // empty below kIndexFrom keys
};
