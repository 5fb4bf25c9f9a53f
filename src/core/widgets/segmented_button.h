#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// A row of joined segments of which exactly one is selected. Pressing the selected one
// changes nothing (there is no empty selection); pressing another selects it and tells.
class SegmentedButton : public QWidget {
  Q_OBJECT
 public:
  explicit SegmentedButton(QWidget* parent = nullptr);
  // A segment with its key (the objectName of its button), text and optional icon.
  QToolButton* addSegment(const QString& key, const QString& text, const QIcon& icon = {});
  void setText(int index, const QString& text);
  void setIcon(int index, const QIcon& icon);
  int selected() const { return selected_; }
  void setSelected(int index);  // tells nobody
  int count() const { return segments_.size(); }
  QToolButton* segment(int index) const { return segments_.value(index); }
  // Stretches the segments over the whole width.
  void setExpanding(bool on);

 signals:
  void chosen(int index);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void restyle();
  QHBoxLayout* row_;
  QList<QToolButton*> segments_;
  int selected_ = -1;
  bool expanding_ = false;
};
