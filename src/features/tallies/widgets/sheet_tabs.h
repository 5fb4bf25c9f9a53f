#pragma once

// The tabs under the table in sheet mode that switch it between the tally, spares and
// laid-down lists, each with the number of its rows.

#include <QWidget>

class QToolButton;
class TallyEditorController;

class SheetTabs : public QWidget {
  Q_OBJECT
 public:
  explicit SheetTabs(TallyEditorController& c, QWidget* parent = nullptr);
  void refresh();

 private:
  TallyEditorController& _c;
  QToolButton* tabs_[3] = {};
};
