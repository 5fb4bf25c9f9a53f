#include "features/tallies/controllers/tally_drafts.h"

#include "core/diagnostics/detached_task.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/models/tally_json.h"

#include <QDebug>

namespace {
const QString kDrafts = QStringLiteral("Drafts");
}

QString TallyDrafts::idOf(TallyKind kind) { return QStringLiteral("tally_draft_") + nameOf(kind); }

QString TallyDrafts::screenIdentifier() const { return idOf(_c.kind()); }

Json TallyDrafts::serializeState() {
  if (_c.embedded()) return Json::object();
  Json out = Json::object();
  out["sheet"] = _c.sheet().toJson();
  if (_c.savedName()) out["name"] = json::toStd(*_c.savedName());
  out["dirty"] = _c.dirty() && _c.sheet().hasData();
  return out;
}

void TallyDrafts::deserializeState(const Json& draft) {
  const Json* sheet = json::find(draft, "sheet");
  if (!sheet || !sheet->is_object()) return;
  try {
    TallySheet read = TallySheet::fromJson(*sheet, _c.kind());
    if (read.kind != _c.kind())
      throw TallyFormatError(QStringLiteral("the draft holds a ") + nameOf(read.kind) + QStringLiteral(" tally"));
    const auto name = tallyjson::strictText(draft, "name");
    const Json* dirty = json::find(draft, "dirty");
    const bool isDirty = dirty && dirty->is_boolean() && dirty->get<bool>();
    _c.load(read, name, isDirty);
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Tally draft could not be read: ") + errorText(std::current_exception());
  }
}

bool TallyDrafts::draftIsUnsaved() const { return _c.dirty() && _c.sheet().hasData(); }

QCoro::Task<void> TallyDrafts::start() {
  started_ = true;
  return initAutoSave();
}

void TallyDrafts::changed() {
  if (started_) notifyChanged();
}

void TallyDrafts::saved() {
  if (started_) startDetached(saveDraftNow(), kDrafts);
}
