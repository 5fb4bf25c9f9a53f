/*
 * Puts a time limit on the wait for a model's first output: the constructor starts a timer, and
 * either it fires or stop() cancels it. The stream's bytes pass through read(), which cuts them
 * into lines and stops the clock at the first event isModelStart accepts. Both paths meet in one
 * shared State, where stopped and gaveUp exclude each other, so whichever comes first settles the
 * outcome.
 */
#include "core/ai/model_start_clock.h"

#include "core/utils/json.h"

std::chrono::milliseconds ModelStartClock::limitFor(const Json& messages, qint64 bodyBytes) {
  bool document = false;
  if (messages.is_array())
    for (const Json& m : messages) {
      const Json* content = json::list(m, "content");
      if (!content) continue;
      for (const Json& b : *content) {
        if (!b.is_object() || json::textOr(b, "type") != QLatin1String("document")) continue;
        const Json* source = json::object(b, "source");
        if (source && json::textOr(*source, "type") == QLatin1String("base64")) document = true;
      }
    }
  if (!document) return std::chrono::milliseconds(8000);
  // A body of 1,000,000 bytes adds 8,000 ms, which makes the limit 46 s.
  return std::chrono::milliseconds(38000 + std::max<qint64>(0, bodyBytes) / 125);
}

ModelStartClock::ModelStartClock(std::chrono::milliseconds limit, std::function<void()> onGiveUp, Timers& timers)
    : limit_(limit), timers_(timers), state_(std::make_shared<State>()) {
  state_->onGiveUp = std::move(onGiveUp);
  // The timer holds only a weak pointer, so firing after the clock is gone finds no state and does
  // nothing.
  std::weak_ptr<State> weak = state_;
  state_->timer = timers_.singleShot(limit_, [weak] {
    auto s = weak.lock();
    if (!s || s->stopped || s->gaveUp) return;
    s->timer = 0;
    s->pending.clear();
    // Set before the callbacks run, so a stop() made from one of them can't turn the give-up into
    // an ordinary stop.
    s->gaveUp = true;
    if (s->onGiveUp) s->onGiveUp();
    if (s->wakeSender) s->wakeSender();
    if (s->listener) s->listener();
  });
}

ModelStartClock::~ModelStartClock() { stop(); }

void ModelStartClock::stop() {
  if (state_->timer) timers_.cancel(state_->timer);
  state_->timer = 0;
  state_->pending.clear();
  if (!state_->gaveUp) state_->stopped = true;
}

AiTimeoutError ModelStartClock::failure() const {
  return AiTimeoutError(QStringLiteral("The model did not start answering."), limit_);
}

bool ModelStartClock::isModelStart(const Json& event) {
  const QString type = json::textOr(event, "type");
  // A tool_use block counts as soon as it opens; a text block counts only from its first
  // text_delta.
  if (type == QLatin1String("content_block_start")) {
    const Json* block = json::object(event, "content_block");
    return block && json::textOr(*block, "type") == QLatin1String("tool_use");
  }
  if (type == QLatin1String("content_block_delta")) {
    const Json* delta = json::object(event, "delta");
    const QString kind = delta ? json::textOr(*delta, "type") : QString();
    return kind == QLatin1String("text_delta") || kind == QLatin1String("input_json_delta");
  }
  return false;
}

void ModelStartClock::read(QByteArrayView chunk) {
  if (state_->stopped || state_->gaveUp) return;
  QByteArray& pending = state_->pending;
  // Bytes kept from earlier chunks hold no line end, so the search starts at the new ones.
  qsizetype from = pending.size();
  pending.append(chunk.data(), chunk.size());
  qsizetype start = 0;
  while (true) {
    const qsizetype nl = pending.indexOf('\n', from);
    if (nl < 0) break;
    const QByteArrayView line = QByteArrayView(pending.constData() + start, nl - start).trimmed();
    start = from = nl + 1;
    if (!line.startsWith("data: ")) continue;
    const QByteArrayView payload = line.sliced(6);
    const auto event = json::parse(std::string_view(payload.data(), size_t(payload.size())));
    if (event && event->is_object() && isModelStart(*event)) {
      stop();
      // stop() has emptied the buffer that start and line refer to, so the loop must end here.
      return;
    }
  }
  pending.remove(0, start);
  // A line without an end can not grow without bound: it is not a model start anyway.
  if (pending.size() > kMaxPendingLine) pending.clear();
}
