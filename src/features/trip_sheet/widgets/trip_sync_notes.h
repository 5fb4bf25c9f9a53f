#pragma once

// Shows the trip controller's notes about a change of the string (which components' rows
// were redone or removed, or why a change was refused) as a snack bar, once, on the page
// that is in front. The live sheet and the trip dashboard wrap their pages in it.

#include "features/trip_sheet/calc/trip_sync.h"

#include <QPointer>
#include <QWidget>

class AppLocalizations;
class TripController;

// The sentence of a note.
QString tripSyncNoteText(const AppLocalizations& s, const TripSyncNote& note);

class TripSyncNotes : public QWidget {
  Q_OBJECT
 public:
  TripSyncNotes(TripController& controller, QWidget* page, QWidget* parent = nullptr);
  QWidget* page() const { return page_; }

 private:
  void show_();
  bool inFront() const;
  QPointer<TripController> controller_;
  QWidget* page_;
};
