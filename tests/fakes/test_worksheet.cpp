/*
 * A controller holds the sheet as a JSON object with a saved name and an unsaved flag, and a
 * workspace moves it to and from a SheetHub. open reads from the hub into load, while save writes
 * the values and then calls markSaved, which clears the flag. Each controller change ends in
 * notifyChanged, after its fields are set. The workspace keeps a reference to the controller,
 * which must outlive it.
 */
#include "fakes/test_worksheet.h"

#include "core/utils/json.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

Json TestSheetControllerBase::serializeState() {
  Json j = Json::object();
  j["values"] = values_;
  if (savedName_) j["savedName"] = savedName_->toStdString();
  return j;
}

void TestSheetControllerBase::deserializeState(const Json& state) {
  const Json* v = json::object(state, "values");
  values_ = v ? *v : Json::object();
  savedName_ = json::text(state, "savedName");
  // A restored draft counts as unsaved even if it carries a saved name, because its values may
  // differ from the sheet stored under that name.
  unsaved_ = true;
  notifyChanged();
}

void TestSheetControllerBase::set(const std::string& key, Json value) {
  values_[key] = std::move(value);
  unsaved_ = true;
  notifyChanged();
}

void TestSheetControllerBase::markSaved(const QString& name) {
  savedName_ = name;
  unsaved_ = false;
  notifyChanged();
}

void TestSheetControllerBase::load(const Json& values, const QString& name) {
  // Anything but an object becomes an empty one, so set can go on adding values by key.
  values_ = values.is_object() ? values : Json::object();
  savedName_ = name;
  unsaved_ = false;
  notifyChanged();
}

void TestSheetControllerBase::clear() {
  values_ = Json::object();
  savedName_.reset();
  unsaved_ = false;
  notifyChanged();
}

TestWorksheet::TestWorksheet(TestSheetControllerBase& controller, SheetKind kind, bool drafts)
    : controller_(controller), kind_(kind), hub_(kind), drafts_(drafts) {}

QString TestWorksheet::suggestedName() const {
  const auto well = json::text(controller_.values(), "wellName");
  // A well name of blanks counts as missing and gives the dated name.
  return well && !well->trimmed().isEmpty() ? well->trimmed() : datedSheetName(QStringLiteral("Test sheet"));
}

QCoro::Task<QList<SavedSheetEntry>> TestWorksheet::listSaved() {
  // Logged before the failure check, so a listing that throws is recorded too; save and
  // deleteSaved do the same.
  calls << QStringLiteral("list");
  if (failLists > 0) {
    --failLists;
    throw std::runtime_error("listing failed");
  }
  auto listing = hub_.sheets();
  const QList<SheetRecord> records = co_await listing;
  QList<SavedSheetEntry> out;
  for (const SheetRecord& r : records) {
    SavedSheetEntry e;
    e.identifier = r.name;
    e.name = r.name;
    e.modified = r.modified;
    const Json* values = json::object(r.data, "values");
    if (values) {
      e.well = json::textOr(*values, "wellName").trimmed();
      e.rig = json::textOr(*values, "rigName").trimmed();
      // A depth of 9500 gives the fact "TD" with "9500 ft"; without a number there is no fact.
      if (const auto depth = json::real(*values, "depth"))
        e.facts.append(
            SheetFact{QStringLiteral("TD"), std::nullopt, QString::number(*depth) + QStringLiteral(" ft"), true});
    }
    out.append(e);
  }
  auto when = [](const SavedSheetEntry& e) {
    // A sheet without a date gets the lowest possible time and so sorts last; the stable sort
    // keeps equal times in the hub's order.
    return e.modified ? e.modified->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
  };
  std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) { return when(a) > when(b); });
  co_return out;
}

QCoro::Task<bool> TestWorksheet::open(SavedSheetEntry entry) {
  calls << QStringLiteral("open ") + entry.name;
  auto reading = hub_.read(entry.identifier);
  const std::optional<Json> data = co_await reading;
  // No such sheet: the controller keeps what it had.
  if (!data) co_return false;
  const Json* values = json::object(*data, "values");
  controller_.load(values ? *values : Json::object(), entry.name);
  co_return true;
}

QCoro::Task<void> TestWorksheet::save(QString name) {
  calls << QStringLiteral("save ") + name;
  // Counts down per call: with failSaves at 2, two saves throw and the third writes. A failed save
  // leaves the sheet unsaved, as markSaved is not reached.
  if (failSaves > 0) {
    --failSaves;
    throw std::runtime_error("disk full");
  }
  // The local copy keeps the OneShot alive through the wait even if the test resets holdSaves. The
  // values are read after it, so edits made meanwhile are written too.
  if (auto hold = holdSaves) co_await *hold;
  Json map = Json::object();
  map["values"] = controller_.values();
  auto writing = hub_.write(name, map);
  co_await writing;
  controller_.markSaved(name);
}

QCoro::Task<void> TestWorksheet::deleteSaved(SavedSheetEntry entry) {
  calls << QStringLiteral("delete ") + entry.name;
  if (failDeletes > 0) {
    --failDeletes;
    throw std::runtime_error("delete failed");
  }
  auto removing = hub_.remove(entry.identifier);
  co_await removing;
}

QCoro::Task<SheetReport> TestWorksheet::buildReport() {
  SheetReport report;
  report.sheetName = controller_.savedName().value_or(suggestedName());
  report.kind = kind_.name();
  std::vector<ReportField> fields;
  // Values appear as JSON text, so a string keeps its quotes: Well 3 is reported as "Well 3" with
  // the marks.
  for (auto it = controller_.values().begin(); it != controller_.values().end(); ++it)
    fields.push_back(
        ReportField{QString::fromStdString(it.key()), QString::fromStdString(it.value().dump()), QString(), false});
  report.sections.push_back(ReportSection::fieldSection(QStringLiteral("Values"), fields));
  co_return report;
}

QCoro::Task<void> TestWorksheet::keepFile(QString fileName, QByteArray bytes, QString mimeType) {
  auto keeping = hub_.keep(fileName, bytes, mimeType);
  co_await keeping;
}
