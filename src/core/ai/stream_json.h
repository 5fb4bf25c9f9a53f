#pragma once

#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <initializer_list>
#include <optional>

// The JSON of streamed events and lines, read quickly: each event is one object, and a
// stream brings tens of thousands. It is read once, straight from its UTF-8 bytes, as
// strict JSON (no number a double cannot hold, a key given twice keeps its last value).
// Member order is not kept (events are read by name): the members come in the order of
// their keys' bytes; every number is a double, whole ones up to 2^53 kept whole. Nothing
// deeper than json::kMaxDepth is accepted.
namespace stream_json {
std::optional<Json> object(QByteArrayView text);
// The same, keeping the member order of every object unless its top-level "type" or
// only member is one of `bulk` (the many small events, read by name only): those come as
// object() gives them, the rest as json::parse reads them.
std::optional<Json> objectKeepingOrder(QByteArrayView text, std::initializer_list<const char*> bulk);
// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool validUtf8(QByteArrayView bytes);
// Makes room in a reader's buffer for `needed` bytes without its allocation passing
// `limit` (what the reader may hold at most: its cap and one piece): near the cap the
// usual doubling would allocate twice the cap for a block that is about to be refused.
inline void reserveWithin(QByteArray& buffer, qsizetype needed, qsizetype limit) {
  if (needed > buffer.capacity()) buffer.reserve(std::max(needed, std::min(needed * 2, limit)));
}
}  // namespace stream_json
