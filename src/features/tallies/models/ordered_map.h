#pragma once

// A map that keeps its keys in insertion order, as the tally files write them. Setting a
// key that is already there keeps its place. Lookups go through a hash index, so large
// maps (the engine's cell results) stay fast.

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
  bool contains(const K& key) const { return _index.contains(key); }

  const V* find(const K& key) const {
    auto it = _index.constFind(key);
    return it == _index.constEnd() ? nullptr : &_items[static_cast<size_t>(it.value())].second;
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
    auto it = _index.constFind(key);
    if (it != _index.constEnd()) {
      _items[static_cast<size_t>(it.value())].second = std::move(value);
      return;
    }
    _index.insert(key, static_cast<int>(_items.size()));
    _items.emplace_back(key, std::move(value));
  }

  bool remove(const K& key) {
    auto it = _index.constFind(key);
    if (it == _index.constEnd()) return false;
    const int at = it.value();
    _items.erase(_items.begin() + at);
    _index.remove(key);
    for (auto i = _index.begin(); i != _index.end(); ++i)
      if (i.value() > at) --i.value();
    return true;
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
  std::vector<Entry> _items;
  QHash<K, int> _index;
};
