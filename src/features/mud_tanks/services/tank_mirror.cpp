#include "features/mud_tanks/services/tank_mirror.h"

namespace {
class NoMirror final : public TankMirror {
 public:
  void put(QString, QString, Json) override {}
  void remove(QString) override {}
  void copyAllOnce(QList<Record>) override {}
};

TankMirror::Maker& maker() {
  static TankMirror::Maker m;
  return m;
}
}  // namespace

void TankMirror::setMaker(Maker m) { maker() = std::move(m); }

std::unique_ptr<TankMirror> TankMirror::make() {
  if (maker()) {
    if (auto m = maker()()) return m;
  }
  return std::make_unique<NoMirror>();
}
