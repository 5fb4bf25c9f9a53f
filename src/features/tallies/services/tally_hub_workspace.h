#pragma once

// What the tally editors and the string builder do alike as the common sheet frame drives
// them: every one keeps its sheets in its kind's hub, proposes the header's title and well as
// the first name, and asks its controller whether the sheet is dirty, has data or starts anew.
// The kind's workspace adds only what differs: the saved name, the draft, how a saved file
// loads and the report.

#include "core/sheets/sheet_workspace.h"
#include "features/tallies/services/tally_library.h"

#include <QPointer>

// A saved tally as the open dialog lists it.
SavedSheetEntry savedSheetEntryOf(const SavedTallyEntry& e);

// Controller is a ChangeNotifier that offers dirty(), hasData(), startNew() and
// markSaved(name); the two controllers it serves are instantiated in the .cpp.
template <class Controller>
class TallyHubWorkspace : public SheetWorkspace {
 public:
  SheetKind kind() const override;
  // The header's title and well; without them the kind's dated name.
  QString suggestedName() const override;
  bool isDirty() const override;
  bool hasData() const override;
  ChangeNotifier& listenable() override;
  QCoro::Task<QList<SavedSheetEntry>> listSaved() override;
  QCoro::Task<bool> open(SavedSheetEntry entry) override;
  QCoro::Task<void> save(QString name) override;
  QCoro::Task<void> deleteSaved(SavedSheetEntry entry) override;
  void startNew() override;
  QCoro::Task<bool> restoreDraft() override;
  QCoro::Task<void> keepFile(QString fileName, QByteArray bytes, QString mimeType) override;

 protected:
  // closedMessage: what a call that needs the controller throws once it has gone.
  TallyHubWorkspace(Controller& controller, TallyKind kind, const char* closedMessage);
  Controller& _c() const;

  QPointer<Controller> controller_;
  const TallyKind kind_;

 private:
  virtual const TallyHeader& header(const Controller& c) const = 0;
  virtual Json sheetJson(const Controller& c) const = 0;
  // Loads a saved file's data into the open controller; false when it does not read.
  virtual bool loadSaved(Controller& c, const Json& data, const QString& name) = 0;

  const char* closedMessage_;
};
