#include "core/diagnostics/error_reporter.h"
#include "core/runtime/delay.h"
#include "core/widgets/screen_task.h"
#include "fakes/data_layer_env.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// A screen whose button primes a pump: the work waits a while, then counts or fails.
class PumpScreen : public QObject {
 public:
  int primed = 0;
  bool stall = false;
  QCoro::Task<void> prime() {
    co_await delay(50ms);
    if (stall) throw std::runtime_error("pump stalled");
    ++primed;
  }
};

}  // namespace

// Nobody awaits the work: it runs on through its waits to the end, and a failure it ends
// with is reported rather than lost in the dropped task.
TEST(ScreenTask, WorkRunsToItsEndAndItsFailureIsReported) {
  DataLayerEnv env;
  auto& hooks = ErrorReporter::hooks();
  const ErrorReporter::Hooks saved = hooks;
  hooks.routeText = [] { return QString(); };
  hooks.windowSize = [] { return std::optional<QSize>(); };
  hooks.panelState = nullptr;
  hooks.countStat = [](const QString&) {};

  PumpScreen screen;
  startScreenTask(&screen, &PumpScreen::prime, QStringLiteral("Pumps"));
  EXPECT_EQ(screen.primed, 0);  // waiting
  env.clock.advance(50ms);
  EXPECT_EQ(screen.primed, 1);
  EXPECT_EQ(ErrorReporter::queuedCount(), 0);

  screen.stall = true;
  startScreenTask(&screen, &PumpScreen::prime, QStringLiteral("Pumps"));
  env.clock.advance(50ms);
  EXPECT_EQ(screen.primed, 1);
  EXPECT_EQ(ErrorReporter::queuedCount(), 1);
  hooks = saved;
}
