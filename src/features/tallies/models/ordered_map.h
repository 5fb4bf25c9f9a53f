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

  bool isEmpty() const { return items_.empty(); }
  int size() const { return static_cast<int>(items_.size()); }
  bool contains(const K& key) const { return _at(key) >= 0; }

  const V* find(const K& key) const {
    const int at = _at(key);
    return at < 0 ? nullptr : &items_[static_cast<size_t>(at)].second;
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
      items_[static_cast<size_t>(at)].second = std::move(value);
      return;
    }
    items_.emplace_back(key, std::move(value));
    if (items_.size() == kIndexFrom) _reindex();
    else if (items_.size() > kIndexFrom) index_.insert(key, static_cast<int>(items_.size() - 1));
  }

  bool remove(const K& key) {
    const int at = _at(key);
    if (at < 0) return false;
    items_.erase(items_.begin() + at);
    _reindex();
    return true;
  }

  // Drops the entries from position `size` on.
  void truncate(int size) {
    if (size < 0 || static_cast<size_t>(size) >= items_.size()) return;
    if (static_cast<size_t>(size) < kIndexFrom) {
      items_.erase(items_.begin() + size, items_.end());
      index_.clear();
      return;
    }
    for (size_t i = static_cast<size_t>(size); i < items_.size(); ++i) index_.remove(items_[i].first);
    items_.erase(items_.begin() + size, items_.end());
  }

  void clear() {
    items_.clear();
    index_.clear();
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::vector<Entry>& entries() const { return items_; }

  // Equal when the same keys hold the same values in the same order.
  bool operator==(const OrderedMap& o) const { return items_ == o.items_; }
  bool operator!=(const OrderedMap& o) const { return !(*this == o); }

 private:
  // A row's few cells are found by a look along them; a hash index is kept only from this
  // many keys on, so the thousands of small maps a tally computes make no hash each.
  static constexpr size_t kIndexFrom = 8;

  int _at(const K& key) const {
    if (items_.size() < kIndexFrom) {
      for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].first == key) return static_cast<int>(i);
      return -1;
    }
    auto it = index_.constFind(key);
    return it == index_.constEnd() ? -1 : it.value();
  }
  void _reindex() {
    index_.clear();
    if (items_.size() < kIndexFrom) return;
    index_.reserve(static_cast<qsizetype>(items_.size()));
    for (size_t i = 0; i < items_.size(); ++i) index_.insert(items_[i].first, static_cast<int>(i));
  }

  std::vector<Entry> items_;
  QHash<K, int> index_;  // empty below kIndexFrom keys
};
