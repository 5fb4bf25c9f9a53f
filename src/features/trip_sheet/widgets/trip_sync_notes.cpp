#include "features/trip_sheet/widgets/trip_sync_notes.h"

#include "core/routing/navigator.h"
#include "core/units/unit_text.h"
#include "core/utils/size_text.h"
#include "core/widgets/app_feedback.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/assistant_answers_texts.h"
#include "l10n/trip_sheets_texts.h"
#include "core/l10n/localization_scope.h"

#include <QTimer>
#include <QVBoxLayout>

QString tripSyncNoteText(const AppLocalizations& s, const TripSyncNote& note) {
  if (note.refusal == TripSyncRefusal::shorterThanRead) {
    const QString l = tripNum(note.feetRead, 1);
    return UnitText::inMessage(tripSheetsTexts(s).tripSyncShorter(note.name, l), l, QStringLiteral("ft"));
  }
  if (note.refusal == TripSyncRefusal::hasReadings) return tripSheetsTexts(s).tripSyncHasReadings(note.name);
  QStringList lines;
  for (const TripComponentP& c : note.changed) {
    QStringList parts{c->name};
    if (c->od > 0) parts << SizeText::figure(SizeText::inches(c->od));
    parts << tripUnitsOf(s, *c) + QStringLiteral(", ") + UnitText::figure(tripNum(c->length, 1), QStringLiteral("ft"));
    lines << parts.join(QStringLiteral(" \u00B7 "));
  }
  for (const QString& name : note.removedNames) lines << tripSheetsTexts(s).tripStringRemoved(name);
  return tripSheetsTexts(s).tripStringUpdated(lines.join(QStringLiteral("; ")));
}

TripSyncNotes::TripSyncNotes(TripController& controller, QWidget* page, QWidget* parent)
    : QWidget(parent), controller_(&controller), page_(page) {
  setObjectName(QStringLiteral("trip.syncNotes"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(page);
  connect(&controller.syncNote(), &ChangeNotifier::changed, this, &TripSyncNotes::show_);
}

bool TripSyncNotes::inFront() const {
  if (!isVisible()) return false;
  Navigator* nav = Navigator::of(this);
  if (!nav) return true;
  Route* top = nav->top();
  if (!top || !top->isPage() || !top->widget()) return false;
  return top->widget() == this || top->widget()->isAncestorOf(this);
}

void TripSyncNotes::show_() {
  if (!controller_) return;
  const auto note = controller_->syncNote().value();
  if (!note || !inFront()) return;  // it waits in the controller for the page in front
  const QString text = tripSyncNoteText(l10n::stringsFor(this), *note);
  if (note->refusal) {
    AppFeedback::showInfo(this, text);
  } else {
    QPointer<TripController> c = controller_;
    AppFeedback::showAction(this, text, assistantAnswersTexts(l10n::stringsFor(this)).assistantUndo(), [c] {
      if (c) c->undo();
    });
  }
  // Once every listener has seen it, the note is gone: it shows once.
  QTimer::singleShot(0, this, [this, note] {
    if (controller_ && controller_->syncNote().value() == note) controller_->syncNote().setValue(nullptr);
  });
}
