#include "features/tallies/controllers/tally_detail_edits.h"

#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/controllers/tally_row_edits.h"

#include <algorithm>

void TallyDetailEdits::dismissCheck(const TallyCheck& check) {
  TallySheet next = _c.sheet();
  next.dismiss(check.idIn(_c.sheet().items));
  _c.commit(std::move(next));
}

void TallyDetailEdits::setDetails(const TallyHeader& header, const std::optional<PipeSpec>& spec, int standSize) {
  TallySheet next = _c.sheet();
  next.header = header;
  next.spec = spec;
  next.standSize = std::clamp(standSize, 1, 10);
  _c.commit(std::move(next));
}

void TallyDetailEdits::setHeader(const TallyHeader& header) {
  TallySheet next = _c.sheet();
  next.header = header;
  _c.commit(std::move(next));
}

void TallyDetailEdits::setSpec(const std::optional<PipeSpec>& spec) {
  TallySheet next = _c.sheet();
  next.spec = spec;
  _c.commit(std::move(next));
}

void TallyDetailEdits::setMakeUpLoss(std::optional<double> lossFt) {
  PipeSpec spec = _c.sheet().spec.value_or(PipeSpec());
  spec = spec.withMakeUpLoss(lossFt);
  if (spec.isEmpty()) setSpec(std::nullopt);
  else setSpec(spec);
}

void TallyDetailEdits::setStandSize(int size) {
  TallySheet next = _c.sheet();
  next.standSize = std::clamp(size, 1, 10);
  _c.commit(std::move(next));
}

void TallyDetailEdits::setLengthBelow(std::optional<double> ft) {
  TallySheet next = _c.sheet();
  next.header.lengthBelow = ft;
  _c.commit(std::move(next));
}

// ---------------------------------------------------------------- notes and files

namespace {
void sortNotes(QList<DepthNote>& notes) {
  std::stable_sort(notes.begin(), notes.end(),
                   [](const DepthNote& a, const DepthNote& b) { return a.depth < b.depth; });
}
}  // namespace

void TallyDetailEdits::addNote(const DepthNote& note) {
  TallySheet next = _c.sheet();
  next.notes << note;
  sortNotes(next.notes);
  _c.commit(std::move(next));
}

void TallyDetailEdits::setNotes(const QList<DepthNote>& notes) {
  TallySheet next = _c.sheet();
  next.notes = notes;
  sortNotes(next.notes);
  _c.commit(std::move(next));
}

void TallyDetailEdits::removeNote(int index) {
  if (index < 0 || index >= _c.sheet().notes.size()) return;
  TallySheet next = _c.sheet();
  next.notes.removeAt(index);
  _c.commit(std::move(next));
}

void TallyDetailEdits::addSheetFiles(const QList<TallyFile>& files) {
  if (files.isEmpty()) return;
  TallySheet next = _c.sheet();
  next.files += files;
  _c.commit(std::move(next));
}

void TallyDetailEdits::removeSheetFile(const QString& id) {
  TallySheet next = _c.sheet();
  next.files.removeIf([&](const TallyFile& f) { return f.id == id; });
  _c.commit(std::move(next));
}

void TallyDetailEdits::updateSheetFile(const TallyFile& file) {
  TallySheet next = _c.sheet();
  for (TallyFile& f : next.files)
    if (f.id == file.id) f = file;
  _c.commit(std::move(next));
}

void TallyDetailEdits::setItemFiles(const QString& key, const QList<TallyFile>& files) {
  const int i = _c.indexOf(key);
  if (i < 0) return;
  StringItem row = _c.sheet().items[i];
  row.files = files;
  _c.rowEdits().updateItem(row);
}
