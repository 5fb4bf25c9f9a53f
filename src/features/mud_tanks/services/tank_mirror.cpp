#include "features/mud_tanks/services/tank_mirror.h"

#include "core/sheets/brain_mirror.h"
#include "core/utils/json.h"

namespace {
class AccountMirror final : public TankMirror {
 public:
  AccountMirror() : mirror_(BrainMirror::forAccount(SheetKind::mudTanks)) {}
  void put(QString id, QString name, Json map) override {
    mirror_->put(std::move(id), std::move(name), std::move(map));
  }
  void remove(QString id) override { mirror_->remove(std::move(id)); }
  void copyAllOnce(QList<Record> records) override {
    QList<BrainMirror::Record> out;
    out.reserve(records.size());
    for (auto& r : records) out.append({std::move(r.id), std::move(r.name), std::move(r.map)});
    mirror_->copyAllOnce(std::move(out));
  }

 private:
  std::unique_ptr<BrainMirror> mirror_;
};
}  // namespace

std::unique_ptr<TankMirror> TankMirror::make() { return std::make_unique<AccountMirror>(); }
