#pragma once
// The guard of the view's setters: they do their follow-up work (a new layout, a repaint, a
// fresh parse) only when the value really changes.
#include <utility>

namespace tesk::latex::view {

// Stores `value` in `field` when the two differ and answers whether it did. A NaN never
// equals itself, so setting one always counts as a change.
template <class T, class U> bool assignIfChanged(T &field, U &&value)
{
    if (value == field) return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace tesk::latex::view
