#pragma once

#include "core/platform/preferences.h"
#include "core/routing/navigator.h"
#include "core/widgets/dialogs.h"
#include "core/units/units_controller.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/units_fixture.h"
#include "features/mud_tanks/controllers/mud_tank_controller.h"
#include "features/mud_tanks/controllers/mud_type_provider.h"
#include "features/mud_tanks/services/tank_mirror.h"
#include "features/mud_tanks/widgets/mud_tank_scope.h"
#include "features/mud_tanks/widgets/mud_tank_settings_provider.h"
#include "support/spawn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <optional>

// What the tank feature asked of its mirror, in order.
struct MirrorCalls {
  QStringList calls;  // "put <id> <name>", "remove <id>", "copy <n>"
  QList<TankMirror::Record> puts;
  QList<QList<TankMirror::Record>> copies;
};

class RecordingMirror final : public TankMirror {
 public:
  explicit RecordingMirror(std::shared_ptr<MirrorCalls> log) : log_(std::move(log)) {}
  void put(QString id, QString name, Json map) override {
    log_->calls << "put " + id + " " + name;
    log_->puts.append({id, name, std::move(map)});
  }
  void remove(QString id) override { log_->calls << "remove " + id; }
  void copyAllOnce(QList<Record> records) override {
    log_->calls << QStringLiteral("copy %1").arg(records.size());
    log_->copies.append(std::move(records));
  }

 private:
  std::shared_ptr<MirrorCalls> log_;
};

// Runs a task to its end on the event loop (the stores here answer within a few turns).
template <typename T>
T finish(QCoro::Task<T> task) {
  std::optional<T> out;
  auto w = spawn([&]() -> QCoro::Task<void> {
    QCoro::Task<T> t = std::move(task);
    out = co_await t;
  });
  for (int i = 0; i < 1000 && !out; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(out.has_value()) << "the task did not finish";
  return out.value_or(T{});
}
inline void finish(QCoro::Task<void> task) {
  bool done = false;
  auto w = spawn([&]() -> QCoro::Task<void> {
    QCoro::Task<void> t = std::move(task);
    co_await t;
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(done) << "the task did not finish";
}

// A window with a navigator whose page opens the dialogs.
struct DialogHost {
  QWidget window;
  Navigator* nav = new Navigator(&window);
  explicit DialogHost(QSize size = QSize(900, 1000)) {
    window.resize(size);
    nav->resize(size);
    auto first = nav->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("page")));
    window.show();
  }
  QWidget* page() const { return nav->top()->widget(); }
  // The view of that name that is still open (a closed dialog may linger until deleted).
  template <typename T>
  T* find(const QString& name) const {
    for (T* w : nav->findChildren<T*>(name)) {
      if (auto* d = qobject_cast<DialogBody*>(w); d && d->isFinished()) continue;
      return w;
    }
    return nullptr;
  }
};

// A window for a picture, not shown yet: a navigator filling a bare widget, with a plain
// first page for the screen or dialog under test to open over. The caller owns `window`.
struct PictureWindow {
  QWidget* window;
  Navigator* nav;
  QWidget* page() const { return nav->top()->widget(); }
};
inline PictureWindow pictureWindow(std::optional<QSize> size = std::nullopt) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  auto* n = new Navigator(w);
  v->addWidget(n);
  if (size) w->resize(*size);
  (void)n->push(std::make_unique<Route>(RouteSettings{"/", {}}, new QLabel("Page")));
  return {w, n};
}

// The data layer of the tank feature: the real preferences file in a temporary folder
// (the guest's records live there), the fake clock, the units, no cloud client unless a
// test signs in, and a recording mirror for each controller made.
class TankEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    filePrefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(filePrefs.get());
    UnitsController::setInstance(nullptr);
    units = std::make_unique<UnitsController>();
    UnitsController::setInstance(units.get());
  }
  void TearDown() override {
    controller.reset();
    UnitsController::setInstance(nullptr);
    units.reset();
    Preferences::setInstance(nullptr);
    filePrefs.reset();
  }
  // A controller whose first load has ended.
  MudTankController& make() {
    makeNow();
    finish(controller->idle());
    return *controller;
  }
  // A controller as it stands when made, its first load perhaps under way.
  MudTankController& makeNow() {
    controller.reset();
    mirror = std::make_shared<MirrorCalls>();
    controller = std::make_unique<MudTankController>(nullptr, std::make_unique<RecordingMirror>(mirror));
    return *controller;
  }
  // Reads the preferences file again, as the next start of the app would.
  void reopenPrefs() {
    Preferences::setInstance(nullptr);
    filePrefs = std::make_unique<JsonFilePreferences>(dir.filePath("prefs.json"));
    Preferences::setInstance(filePrefs.get());
  }
  MudTankSystem system(int i = 0) const { return controller->systems().at(i); }
  QString addSystem(const QString& name = QStringLiteral("Pit System")) {
    EXPECT_TRUE(finish(controller->addSystem(name)));
    return controller->systems().last().id;
  }
  MudTank addTank(const QString& systemId, const QString& name, double cpf, double volume, double depth = 8) {
    MudTank t = MudTank::create(name);
    t.capacityPerFt = cpf;
    t.currentVolume = volume;
    t.currentLevel = cpf > 0 ? volume / cpf : 0;
    t.depth = depth;
    EXPECT_TRUE(finish(controller->addTankToSystem(systemId, t)));
    return t;
  }

  DataLayerEnv env;
  QTemporaryDir dir;
  std::unique_ptr<JsonFilePreferences> filePrefs;
  std::unique_ptr<UnitsController> units;
  std::unique_ptr<MudTankController> controller;
  std::shared_ptr<MirrorCalls> mirror;
};

// The environment with the settings and mud-type providers the tank screens and dialogs
// read, the types' mirror recording into `typeMirror`.
class TankProvidersEnv : public TankEnv {
 protected:
  void SetUp() override {
    TankEnv::SetUp();
    settings = std::make_unique<MudTankSettingsProvider>();
    types = std::make_unique<MudTypeProvider>(nullptr, std::make_unique<RecordingMirror>(typeMirror));
  }
  void TearDown() override {
    types.reset();
    settings.reset();
    TankEnv::TearDown();
  }
  MudTankScope scope() { return MudTankScope{*controller, *types, *settings}; }

  std::shared_ptr<MirrorCalls> typeMirror = std::make_shared<MirrorCalls>();
  std::unique_ptr<MudTankSettingsProvider> settings;
  std::unique_ptr<MudTypeProvider> types;
};
