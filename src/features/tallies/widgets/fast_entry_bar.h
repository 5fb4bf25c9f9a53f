#pragma once

// The strip at the foot of a pipe tally through which joints are typed one after another:
// a length and a serial, Enter, and the joint is added with the next serial ready. A column
// of lengths pasted into the length box adds one joint per line, or none when a line is
// not a length.

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class TallyEditorController;

class FastEntryBar : public QWidget {
  Q_OBJECT
 public:
  FastEntryBar(TallyEditorController& c, std::function<void()> onAdded, QWidget* parent = nullptr);
  // Adds the joint typed (Enter in either field, or the button); false when nothing was added.
  bool add();
  QLineEdit* lengthField() const { return length_; }
  QLineEdit* serialField() const { return serial_; }
  bool showsError() const { return error_; }
  // The error under the length box, empty when there is none.
  QString errorText() const;

 private:
  void _refresh();
  // After rows went in: the entries clear for the next joint, with its serial proposed.
  void _readyForNext();
  // The length box now holds several lines (a pasted column): all of them are added, or the
  // box goes back to `before` and says which line is not a length.
  void _takeColumn(const QString& text, const QString& before);
  TallyEditorController& _c;
  std::function<void()> onAdded_;
  QLabel* _next = nullptr;
  QLabel* _number = nullptr;
  QLabel* lengthLabel_ = nullptr;
  QLabel* serialLabel_ = nullptr;
  QLabel* suffix_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLineEdit* length_ = nullptr;
  QLineEdit* serial_ = nullptr;
  QToolButton* _add = nullptr;
  bool error_ = false;
  QString errorMessage_;  // a refused column's own message, else "Not a length"
  QString lengthBefore_;  // the length box's text before the edit being taken
};
