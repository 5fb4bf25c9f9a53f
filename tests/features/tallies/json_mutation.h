#pragma once

// Damage for the readers' fuzz tests: one random change to a valid document at a time.

#include "core/utils/json.h"

#include <QRandomGenerator>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

namespace jsonmutation {

// Every value of a document, walked without recursion.
inline std::vector<Json*> valuesOf(Json& root) {
  std::vector<Json*> out, pending{&root};
  while (!pending.empty()) {
    Json* j = pending.back();
    pending.pop_back();
    out.push_back(j);
    if (j->is_structured())
      for (auto& child : *j) pending.push_back(&child);
  }
  return out;
}

// A random value of the document loses a member, gains one of the format's `keys` set to a
// replacement, or becomes a replacement itself.
template <std::size_t N>
void mutate(Json& doc, QRandomGenerator& rng, const char* const (&keys)[N],
            const std::function<Json(QRandomGenerator&)>& replacement) {
  std::vector<Json*> values = valuesOf(doc);
  Json* target = values[rng.bounded(static_cast<quint32>(values.size()))];
  if (target->is_object() && !target->empty() && rng.bounded(3) == 0) {
    auto it = target->begin();
    std::advance(it, rng.bounded(static_cast<quint32>(target->size())));
    target->erase(it);
    return;
  }
  if (target->is_object() && rng.bounded(3) == 0) {
    (*target)[keys[rng.bounded(static_cast<quint32>(N))]] = replacement(rng);
    return;
  }
  *target = replacement(rng);
}

}  // namespace jsonmutation
