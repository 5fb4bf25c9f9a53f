// The assistant's stream readers: the chat engine's server-sent events, the answer
// service's NDJSON lines and the gateway's Messages events. A body read in pieces cut
// anywhere (inside a line end, a UTF-8 sequence, a JSON string) must give what the whole
// body gives; the JSON of single events is read on every path alike.

#include "agent/service/gateway_stream.h"
#include "core/ai/aichat_engine.h"
#include "core/ai/assistant_answer_service.h"
#include "core/ai/stream_json.h"
#include "core/utils/json.h"
#include "fuzz_support.h"

#include <exception>
#include <optional>
#include <string>

namespace {

// Every event, or the code of the error that ended the stream.
std::pair<std::string, std::string> sse(QByteArrayView body, fuzz::Pieces* pieces) {
  AiChatSseParser parser;
  std::string events;
  try {
    for (qsizetype at = 0; at < body.size();) {
      const qsizetype n = pieces ? std::min<qsizetype>(pieces->next(64), body.size() - at) : body.size();
      for (const Json& e : parser.add(body.sliced(at, n))) events += e.dump() + "\n";
      at += n;
    }
  } catch (const AiChatEngineException& e) {
    return {std::string(), e.code().toStdString()};
  }
  return {events, std::string()};
}

std::string ndjson(QByteArrayView body, fuzz::Pieces* pieces) {
  NdjsonLines lines;
  std::string out;
  const auto onLine = [&](QByteArrayView line) {
    out += line.toByteArray().toStdString() + "\n";
    try {
      if (const auto event = AssistantAnswerService::parseStreamLine(line))
        out += std::to_string(event->index()) + "\n";
    } catch (const std::exception&) {
      out += "refused\n";  // a result whose answer cannot be read
    }
    return true;
  };
  bool going = true;
  for (qsizetype at = 0; going && at < body.size();) {
    const qsizetype n = pieces ? std::min<qsizetype>(pieces->next(64), body.size() - at) : body.size();
    going = lines.feed(body.sliced(at, n), onLine);
    at += n;
  }
  if (going) lines.finish(onLine);
  return out + (lines.overflowed() ? "overflowed" : "");
}

std::string gateway(QByteArrayView body, fuzz::Pieces* pieces) {
  GatewayStreamReader reader;
  QString streamed;
  reader.onText = [&](const QString& t) { streamed += t; };
  for (qsizetype at = 0; at < body.size();) {
    const qsizetype n = pieces ? std::min<qsizetype>(pieces->next(64), body.size() - at) : body.size();
    if (!reader.feed(body.sliced(at, n))) break;
    at += n;
  }
  fuzz::check(reader.failure() || streamed == reader.text(), "the streamed text differs from the reply's text");
  const StreamResult r = reader.result();
  std::string out = reader.text().toStdString() + "|" + reader.failure().value_or(QString()).toStdString() + "|" +
                    r.stopReason.toStdString() + "|" + r.error.value_or(QString()).toStdString() + "|" +
                    std::to_string(r.inputTokens) + "," + std::to_string(r.outputTokens) + "," +
                    std::to_string(r.cacheRead) + "," + std::to_string(r.cacheWrite) + "|" + r.serverBlocks.dump();
  for (const ToolUseBlock& t : r.toolUses)
    out += "|" + t.id.toStdString() + " " + t.name.toStdString() + " " + t.input.dump();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const QByteArrayView body = fuzz::bytes(data + 1, size - 1);
  fuzz::Pieces pieces(body);
  switch (data[0] % 4) {
    case 0: fuzz::check(sse(body, nullptr) == sse(body, &pieces), "server-sent events read in pieces differ"); break;
    case 1: fuzz::check(ndjson(body, nullptr) == ndjson(body, &pieces), "NDJSON lines read in pieces differ"); break;
    case 2:
      fuzz::check(gateway(body, nullptr) == gateway(body, &pieces), "a gateway reply read in pieces differs");
      break;
    default: {
      // One event's JSON: the fast reader and the order-keeping one agree on what is JSON
      // (the streams check UTF-8 before either reads).
      try {
        AiChatSseParser::parseBlock(body);
      } catch (const AiChatEngineException&) {
        // A block that is not UTF-8 is refused with the stream's error.
      }
      if (!stream_json::validUtf8(body)) break;
      const auto fast = stream_json::object(body);
      const auto ordered = stream_json::objectKeepingOrder(body, {"never"});
      fuzz::check(fast.has_value() == ordered.has_value(), "the two event readers disagree on what is JSON");
      break;
    }
  }
  return 0;
}
