#pragma once

#include <QWidget>
#include <functional>

// Shows a part of a screen by the admin claim: the builder makes the part for the
// current flag and again each time the flag changes (the old part goes). Starting it
// starts the admin-claim follower. It only hides; the server decides every admin read.
class AdminOnly : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(QWidget* context, bool isAdmin)>;
  explicit AdminOnly(Builder builder, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }

 private:
  void rebuild();
  Builder builder_;
  QWidget* child_ = nullptr;
};
