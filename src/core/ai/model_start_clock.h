#pragma once

#include "core/ai/ai_errors.h"
#include "core/runtime/clock.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QByteArrayView>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The watchdog of a streamed gateway request's first phase: from sending until the first
// event that carries model output (text, a tool call or tool input). Past the limit it
// gives up once: the callback runs and the request fails with "The model did not start
// answering.", even while keep-alive or thinking events keep arriving.
class ModelStartClock {
 public:
  static constexpr qsizetype kMaxPendingLine = 8 << 20;  // a longer unfinished line is dropped

  // 8 s; 38 s plus 1 ms per whole 125 bytes of the body when a message carries a Base64
  // document block.
  static std::chrono::milliseconds limitFor(const Json& messages, qint64 bodyBytes);

  ModelStartClock(std::chrono::milliseconds limit, std::function<void()> onGiveUp, Timers& timers = Timers::instance());
  ~ModelStartClock();
  ModelStartClock(const ModelStartClock&) = delete;
  ModelStartClock& operator=(const ModelStartClock&) = delete;

  // The sending's answer, or AiTimeoutError when the clock gives up first. On any failure
  // the clock is stopped and the failure passed on.
  template <typename T>
  QCoro::Task<T> whileSending(QCoro::Task<T> sending);

  // Reads a piece of the stream; stops the clock at the first model output. Harmless
  // once stopped or given up.
  void read(QByteArrayView chunk);
  void stop();
  bool stopped() const { return state_->stopped; }
  bool gaveUp() const { return state_->gaveUp; }
  // The give-up failure, for the watched stream to end with.
  AiTimeoutError failure() const;
  // Called once when the clock gives up (the reader of the stream ends it then).
  void onFailure(std::function<void()> listener) { state_->listener = std::move(listener); }

  static bool isModelStart(const Json& event);

 private:
  struct State {
    bool stopped = false;
    bool gaveUp = false;
    TimerId timer = 0;
    std::function<void()> onGiveUp;
    std::function<void()> listener;
    std::function<void()> wakeSender;
    QByteArray pending;
  };
  std::chrono::milliseconds limit_;
  Timers& timers_;
  std::shared_ptr<State> state_;
};

template <typename T>
QCoro::Task<T> ModelStartClock::whileSending(QCoro::Task<T> sending) {
  using namespace time_limit_detail;
  auto race = std::make_shared<Race<T>>();
  auto runner = runInto<T>(std::move(sending), race);
  std::weak_ptr<Race<T>> weak = race;
  state_->wakeSender = [weak] {
    if (auto r = weak.lock(); r && !r->done) {
      r->timedOut = true;
      r->wake();
    }
  };
  if (state_->gaveUp) race->timedOut = true;
  RaceAwaiter<T> wait{race};
  co_await wait;
  state_->wakeSender = nullptr;
  if (!race->done) throw failure();
  if (race->error) {
    stop();
    std::rethrow_exception(race->error);
  }
  co_return std::move(*race->value);
}
