#pragma once

// The details around a tally's rows: header, pipe spec, make-up loss, stand size and the
// length below, the depth notes, the files attached to the sheet or a row, and the checks
// a user dismissed. Each change is one commit of the controller it works on.

#include "features/tallies/models/tally_file.h"
#include "features/tallies/models/tally_sheet.h"

#include <QList>
#include <QString>
#include <optional>

class TallyEditorController;
struct TallyCheck;

class TallyDetailEdits {
 public:
  explicit TallyDetailEdits(TallyEditorController& c) : _c(c) {}

  void setDetails(const TallyHeader& header, const std::optional<PipeSpec>& spec, int standSize);
  void setHeader(const TallyHeader& header);
  void setSpec(const std::optional<PipeSpec>& spec);
  void setMakeUpLoss(std::optional<double> lossFt);
  void setStandSize(int size);
  void setLengthBelow(std::optional<double> ft);

  void addNote(const DepthNote& note);
  void setNotes(const QList<DepthNote>& notes);
  // Removes that very entry (the note at that index of the sheet's notes).
  void removeNote(int index);

  void addSheetFiles(const QList<TallyFile>& files);
  void removeSheetFile(const QString& id);
  void updateSheetFile(const TallyFile& file);
  void setItemFiles(const QString& key, const QList<TallyFile>& files);

  void dismissCheck(const TallyCheck& check);

 private:
  TallyEditorController& _c;
};
