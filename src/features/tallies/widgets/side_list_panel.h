#pragma once

// The spare or laid-down joints of a tally in a side panel: searched, chosen, moved back
// into the tally (by a prompt or by dragging them onto the table), moved to the other side
// list, edited, deleted, and added to.

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class TallyEditorController;

class SideListPanel : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> add;
    std::function<void(int index)> edit;
    std::function<void(const QSet<QString>& keys)> remove;
    std::function<void(const QSet<QString>& keys)> moveToTally;
  };
  SideListPanel(TallyEditorController& c, Actions actions, bool dragEnabled, QWidget* parent = nullptr);
  void setDragEnabled(bool on);
  void refresh();
  QLineEdit* searchField() const { return search_; }

 private:
  QWidget* _row(int index, QWidget* parent);
  TallyEditorController& _c;
  Actions _actions;
  bool drag_;
  QWidget* head_ = nullptr;
  QLineEdit* search_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};
