#pragma once

// A worksheet of a map of values whose saved sheets live in a list, for the tests of the
// tools that prepare, save, open and delete sheets.

#include "core/runtime/change_notifier.h"
#include "core/sheets/sheet_workspace.h"
#include "core/utils/json.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class MapSheet : public SheetWorkspace {
 public:
  explicit MapSheet(SheetKind kind = SheetKind::trip) : kind_(kind) {}
  SheetKind kind() const override { return kind_; }
  std::optional<QString> sheetName() const override { return name; }
  QString suggestedName() const override { return QStringLiteral("Suggested"); }
  bool isDirty() const override { return dirty; }
  bool hasData() const override { return !values.empty(); }
  ChangeNotifier& listenable() override { return notifier; }
  AutoSaveMixin* autoSave() override { return nullptr; }
  QCoro::Task<QList<SavedSheetEntry>> listSaved() override {
    QList<SavedSheetEntry> out;
    for (const auto& [n, v] : saved) out << SavedSheetEntry{n, n, std::nullopt, {}, {}, {}};
    co_return out;
  }
  QCoro::Task<bool> open(SavedSheetEntry entry) override {
    for (const auto& [n, v] : saved)
      if (n == entry.name) {
        values = v;
        name = n;
        dirty = false;
        calls << "open " + n;
        co_return true;
      }
    co_return false;
  }
  QCoro::Task<void> save(QString n) override {
    saved.erase(std::remove_if(saved.begin(), saved.end(), [&](const auto& e) { return e.first == n; }), saved.end());
    saved.push_back({n, values});
    name = n;
    dirty = false;
    calls << "save " + n;
    co_return;
  }
  QCoro::Task<void> deleteSaved(SavedSheetEntry entry) override {
    saved.erase(std::remove_if(saved.begin(), saved.end(), [&](const auto& e) { return e.first == entry.name; }),
                saved.end());
    calls << "delete " + entry.name;
    co_return;
  }
  void startNew() override {
    values = Json::object();
    name.reset();
    dirty = false;
    calls << "new";
  }
  QCoro::Task<bool> restoreDraft() override { co_return false; }
  QCoro::Task<SheetReport> buildReport() override { co_return SheetReport{}; }
  QCoro::Task<void> keepFile(QString, QByteArray, QString) override { co_return; }

  void edit(const char* key, Json value) {
    values[key] = std::move(value);
    dirty = true;
    notifier.notifyChanged();
  }

  SheetKind kind_;
  Json values = Json::object();
  std::optional<QString> name;
  bool dirty = false;
  std::vector<std::pair<QString, Json>> saved;
  QStringList calls;
  ChangeNotifier notifier;
};
