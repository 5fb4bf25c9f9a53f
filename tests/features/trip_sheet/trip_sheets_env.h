#pragma once

// The trip screens' world for a test: the real device file store in a temporary folder
// behind the sheet hub (and, for the tally library, hubs of the tally kinds over the same
// store), a cloud that is never reached, signed in as "u1" unless told. On leaving it puts
// the trip tests' own fake clock and memory preferences back.

#include "core/auth/app_owner.h"
#include "core/sheets/sheet_hub.h"
#include "fakes/data_layer_env.h"
#include "features/files/services/cloud_files.h"
#include "features/files/services/zephyl_service.h"
#include "features/files/services/zephyl_sheet_store.h"
#include "features/tallies/services/tally_store.h"
#include "support/run_until.h"
#include "trip_test_env.h"

#include <QTemporaryDir>
#include <memory>

namespace triptest {

// The tally library's store over the app's sheet hub.
class HubTallies final : public TallySheetHub {
 public:
  explicit HubTallies(TallyKind kind) : kind_(kind), hub_(sheetKindOf(kind)) {}
  static SheetKind sheetKindOf(TallyKind k) {
    switch (k) {
      case TallyKind::bha: return SheetKind::bha;
      case TallyKind::drillPipe: return SheetKind::pipeTally;
      case TallyKind::casing: return SheetKind::casingTally;
      case TallyKind::string: return SheetKind::stringBuild;
    }
    return SheetKind::stringBuild;
  }
  TallyKind kind() const override { return kind_; }
  QCoro::Task<QList<TallyStoreSheet>> sheets() override {
    auto listing = hub_.sheets();
    const QList<SheetRecord> records = co_await listing;
    QList<TallyStoreSheet> out;
    for (const SheetRecord& r : records) out.append(TallyStoreSheet{r.data, r.modified, r.name});
    co_return out;
  }
  QCoro::Task<std::optional<Json>> read(QString name) override {
    auto reading = hub_.read(name);
    co_return co_await reading;
  }
  QCoro::Task<void> write(QString name, Json map, bool keepDate) override {
    auto writing = hub_.write(name, map, keepDate);
    co_await writing;
  }
  QCoro::Task<void> remove(QString name) override {
    auto removing = hub_.remove(name);
    co_await removing;
  }

 private:
  TallyKind kind_;
  SheetHub hub_;
};

struct SheetsEnv {
  DataLayerEnv data;
  QTemporaryDir dir;
  std::shared_ptr<IoLocalStore> device = std::make_shared<IoLocalStore>(dir.path());
  ZephylService service{device, std::make_shared<UnreachableCloudFiles>()};
  DataLayerEnv::Cloud session;

  explicit SheetsEnv(bool signedIn = true) {
    if (signedIn) {
      session = data.signIn("u1");
      AppOwner::set("u1");
    }
    ZephylService::setInstance(&service);
    ZephylSheetStore::install();
    TallySheetHub::install([](TallyKind k) { return std::make_unique<HubTallies>(k); });
  }
  ~SheetsEnv() {
    settle(SheetHub::cloudCopies().drain());
    TallySheetHub::install({});
    ZephylService::setInstance(nullptr);
    AppOwner::set(AppOwner::kGuest);
  }
};

// SheetsEnv with the trip tests' clock and preferences restored once it is gone.
struct TripSheetsEnv {
  std::unique_ptr<SheetsEnv> env;
  explicit TripSheetsEnv(bool signedIn = true) : env(std::make_unique<SheetsEnv>(signedIn)) {}
  ~TripSheetsEnv() {
    env.reset();
    prefs().install();
    clock().install();
  }
  FakeClock& fakeClock() { return env->data.clock; }
  MemoryDocumentStore& cloud() { return *env->session.store; }
};

}  // namespace triptest
