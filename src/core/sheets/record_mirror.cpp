#include "core/sheets/record_mirror.h"

namespace {
class NoMirror final : public RecordMirror {
 public:
  void put(const QString&, const QString&, const Json&) override {}
  void remove(const QString&) override {}
  void copyAllOnce(std::vector<Entry>) override {}
};

RecordMirror::Factory& factory() {
  static RecordMirror::Factory f;
  return f;
}
}  // namespace

std::shared_ptr<RecordMirror> RecordMirror::forAccount(const QString& kind) {
  if (factory()) {
    if (auto m = factory()(kind)) return m;
  }
  return std::make_shared<NoMirror>();
}

void RecordMirror::setFactory(Factory f) { factory() = std::move(f); }
