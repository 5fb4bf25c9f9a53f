#pragma once

#include <QList>

// Edits of a record list by position, as the worksheet controllers make them: a position
// outside the list changes nothing and answers false, so the caller recalculates and
// notifies only after a real change.
namespace listedit {

template <typename T>
bool valid(const QList<T>& list, qsizetype i) {
  return i >= 0 && i < list.size();
}

template <typename T>
bool replace(QList<T>& list, qsizetype i, const T& value) {
  if (!valid(list, i)) return false;
  list[i] = value;
  return true;
}

template <typename T>
bool remove(QList<T>& list, qsizetype i) {
  if (!valid(list, i)) return false;
  list.removeAt(i);
  return true;
}

// Moves the record at `i` by `offset` places; false when either end lies outside.
template <typename T>
bool move(QList<T>& list, qsizetype i, qsizetype offset) {
  const qsizetype to = i + offset;
  if (!valid(list, i) || !valid(list, to)) return false;
  list.move(i, to);
  return true;
}

}  // namespace listedit
