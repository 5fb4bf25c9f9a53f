#pragma once

// The events of the model's streamed replies as the AI stand-in serves them: the gateway's
// server-sent events (answer text, tool calls, the end of a turn) and the engine's numbered
// events.

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <string>

namespace modelstream {

// One server-sent event carrying `j`.
inline QByteArray data(const Json& j) { return "data: " + QByteArray::fromStdString(j.dump()) + "\n\n"; }

// A piece of the answer's text.
inline QByteArray text(const std::string& t) {
  return data(Json{{"type", "content_block_delta"}, {"delta", Json{{"type", "text_delta"}, {"text", t}}}});
}

// The end of the model's message, for `reason` ("end_turn", "tool_use", ...).
inline QByteArray end(const char* reason) {
  return data(Json{
      {"type", "message_delta"}, {"delta", Json{{"stop_reason", reason}}}, {"usage", Json{{"output_tokens", 20}}}});
}

// The model asking for one tool, its input sent in one piece or cut at the given offsets.
inline QList<QByteArray> toolCall(const std::string& id, const std::string& name, const Json& input,
                                  std::initializer_list<size_t> cuts = {}) {
  const std::string in = input.dump();
  QList<QByteArray> out{
      data(Json{{"type", "message_start"}, {"message", Json{{"usage", Json{{"input_tokens", 900}}}}}}),
      data(Json{{"type", "content_block_start"},
                {"content_block", Json{{"type", "tool_use"}, {"id", id}, {"name", name}}}})};
  size_t from = 0;
  for (const size_t cut : cuts) {
    out << data(Json{{"type", "content_block_delta"},
                     {"delta", Json{{"type", "input_json_delta"}, {"partial_json", in.substr(from, cut - from)}}}});
    from = cut;
  }
  out << data(Json{{"type", "content_block_delta"},
                   {"delta", Json{{"type", "input_json_delta"}, {"partial_json", in.substr(from)}}}})
      << data(Json{{"type", "content_block_stop"}}) << end("tool_use");
  return out;
}

// One event of the engine's stream: its number, its type and the fields of `more`.
inline QByteArray engineEvent(int seq, const char* type, Json more = Json::object()) {
  more["seq"] = seq;
  more["type"] = type;
  return "data: " + QByteArray::fromStdString(more.dump()) + "\n\n";
}

}  // namespace modelstream
