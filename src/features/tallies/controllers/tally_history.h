#pragma once

// Whole tally sheets kept for undo and redo. A snapshot holds the sheet without its rows
// and the rows as shared pointers: consecutive snapshots share every row that an edit
// left as it was, so a hundred steps over a long tally cost a pointer per row and step,
// not a copy of every row.

#include "features/tallies/models/tally_sheet.h"

#include <deque>
#include <memory>
#include <vector>

using SharedRows = std::vector<std::shared_ptr<const StringItem>>;

struct TallySnapshot {
  TallySheet shell;  // the sheet with its rows removed
  SharedRows rows;

  TallySheet sheet() const;
};

// The rows of `items` as shared pointers, reusing those of `before` that hold an equal
// row under the same key.
SharedRows shareRows(const QList<StringItem>& items, const SharedRows& before);

class TallyHistory {
 public:
  static constexpr int kDepth = 100;

  // Pushes onto the undo stack (the oldest dropped past kDepth) and clears redo.
  void push(TallySnapshot s);
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  int undoCount() const { return static_cast<int>(undo_.size()); }
  int redoCount() const { return static_cast<int>(redo_.size()); }
  // Takes the last undo step, putting `current` on the redo stack.
  TallySnapshot undo(TallySnapshot current);
  // Takes the last redo step, putting `current` on the undo stack.
  TallySnapshot redo(TallySnapshot current);
  void clear();
  // Bytes held by the snapshots: the pointer lists and every distinct row once.
  qint64 approximateBytes() const;

 private:
  std::deque<TallySnapshot> undo_;
  std::deque<TallySnapshot> redo_;
};
