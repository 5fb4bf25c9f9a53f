#pragma once

// The part cards of a combined string, stacked and reordered by dragging a card by its
// handle. The list reports the card's old index and the index it takes once it is out of
// its old place (its final position), which is what the controller's move takes.

#include <QList>
#include <QWidget>
#include <functional>

class QFrame;
class QVBoxLayout;

class PartDragList : public QWidget {
  Q_OBJECT
 public:
  explicit PartDragList(std::function<void(int from, int to)> onMove, QWidget* parent = nullptr);

  // Appends a card; pressing `handle` (a child of the card) and moving starts a drag.
  void addCard(QWidget* card, QWidget* handle);
  int count() const { return static_cast<int>(cards_.size()); }
  bool dragging() const { return from_ >= 0 && moved_; }

  // The final index of card `from` dropped with the pointer at `y`: the number of the other
  // cards whose middle lies above `y`.
  static int dropIndex(const QList<int>& middles, int from, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _showMark(int to);
  void _end(bool drop, int y);
  QList<int> _middles() const;

  std::function<void(int, int)> onMove_;
  QVBoxLayout* layout_ = nullptr;
  QList<QWidget*> cards_;
  QList<QWidget*> handles_;
  QFrame* _mark = nullptr;
  int from_ = -1;
  int pressY_ = 0;
  bool moved_ = false;
};
