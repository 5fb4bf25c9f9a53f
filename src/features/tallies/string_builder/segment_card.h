#pragma once

// The card of one part of a combined string: what it is, where it came from, its length,
// depths and count, its menu and the fill and liner switches, and a strip when its saved
// source changed. It keeps no state: every control calls back.

#include "features/tallies/calc/string_build_calc.h"
#include "features/tallies/models/tally_format.h"

#include <QFrame>
#include <functional>

class SegmentCard : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> edit;
    std::function<void()> remove;
    std::function<void()> update;
    std::function<void(bool)> fill;
    std::function<void(bool)> liner;
  };
  SegmentCard(int index, const SegmentCalc& part, const TallyFormat& format, RunType runType, bool sourceChanged,
              Actions actions, QWidget* parent = nullptr);

  // "2. Drill pipe tally"
  static QString titleOf(int index, const BuildSegment& s);
  // "Drill pipe tally · made here" or "From “…” · 14 Mar 2026"
  static QString originOf(const BuildSegment& s);
  // The handle a reorderable list drags the card by.
  QWidget* handle() const { return _handle; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Actions _actions;
  QWidget* _handle = nullptr;
};
