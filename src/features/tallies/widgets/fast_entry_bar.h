#pragma once

// The strip at the foot of a pipe tally through which joints are typed one after another:
// a length and a serial, Enter, and the joint is added with the next serial ready.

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
  QLineEdit* lengthField() const { return _length; }
  QLineEdit* serialField() const { return _serial; }
  bool showsError() const { return _error; }

 private:
  void _refresh();
  TallyEditorController& _c;
  std::function<void()> _onAdded;
  QLabel* _next = nullptr;
  QLabel* _number = nullptr;
  QLabel* _lengthLabel = nullptr;
  QLabel* _serialLabel = nullptr;
  QLabel* _suffix = nullptr;
  QLabel* _errorText = nullptr;
  QLineEdit* _length = nullptr;
  QLineEdit* _serial = nullptr;
  QToolButton* _add = nullptr;
  bool _error = false;
};
