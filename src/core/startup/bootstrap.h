#pragma once

#include "core/runtime/clock.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

// The first view: runs the start callback behind the branded splash, tells the user
// when the start is slow or has failed, retries on its schedule, and gives way to
// the app view once the callback completes.
class KestroveBootstrap : public QWidget {
  Q_OBJECT
 public:
  enum class Phase { starting, slow, failed, ready };
  using StartCallback = std::function<QCoro::Task<void>()>;
  // Builds the app view inside `parent` (the bootstrap): a view built elsewhere and moved in
  // would have every widget it had already styled styled again for its new place.
  using AppBuilder = std::function<QWidget*(QWidget* parent)>;

  struct Schedule {
    std::chrono::milliseconds slowAfter{8000};
    std::vector<std::chrono::milliseconds> firstRetries{std::chrono::seconds(2), std::chrono::seconds(5),
                                                        std::chrono::seconds(10)};
    std::chrono::milliseconds laterRetry{20000};
  };

  KestroveBootstrap(StartCallback start, AppBuilder app, Schedule schedule, Timers* timers = nullptr,
                    QWidget* parent = nullptr);
  KestroveBootstrap(StartCallback start, AppBuilder app, Timers* timers = nullptr, QWidget* parent = nullptr)
      : KestroveBootstrap(std::move(start), std::move(app), Schedule(), timers, parent) {}
  ~KestroveBootstrap() override;

  Phase phase() const { return phase_; }
  int attempt() const { return attempt_; }
  int failures() const { return failures_; }
  void retryNow(bool byUser = false);
  QWidget* appView() const { return app_; }

  // The three start-up texts for a language code (English for one outside the seven).
  struct Texts {
    QString slow, failure, retry;
    bool rtl = false;
  };
  static Texts startupStrings(const QString& languageCode);

 signals:
  void phaseChanged(Phase phase);

 private:
  void beginRun();
  void setPhase(Phase p);
  void rebuild();
  void cancelTimers();

  StartCallback start_;
  AppBuilder appBuilder_;
  Schedule schedule_;
  Timers* timers_;
  Phase phase_ = Phase::starting;
  int attempt_ = 0;
  int failures_ = 0;
  TimerId slowTimer_ = 0;
  TimerId retryTimer_ = 0;
  QWidget* screen_ = nullptr;
  QWidget* app_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
