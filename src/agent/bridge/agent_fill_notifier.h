#pragma once

// The field the assistant has just filled, and the frame that points the user at it: a
// screen wraps each field the assistant may fill in an AgentHighlight with the field's key;
// while the notifier names that key, the field is tinted and outlined.

#include "core/runtime/change_notifier.h"
#include "core/runtime/clock.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

class QVariantAnimation;

class AgentFillNotifier : public ValueNotifier<std::optional<QString>> {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFlash{900};
  static AgentFillNotifier& instance();
  // Names the key at once and none again 900 ms later, unless another key came meanwhile.
  void flash(const QString& key);

 private:
  AgentFillNotifier() = default;
  TimerId timer_ = 0;
};

class AgentHighlight : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAnimationMs = 220;
  AgentHighlight(QString fieldKey, QWidget* child, double radius = 10, QWidget* parent = nullptr);
  // Wraps each child of `container` whose object name is one of `keys` in a highlight of that
  // key, in the child's own place in its box layout (a child outside one stays as it is).
  static void wrapChildren(QWidget* container, const QStringList& keys, double radius = 10);
  const QString& fieldKey() const { return key_; }
  QWidget* child() const { return child_; }
  // Whether the notifier names this field now.
  bool lit() const { return lit_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void follow();
  QString key_;
  QWidget* child_;
  double radius_;
  bool lit_ = false;
  double strength_ = 0;  // 0 plain, 1 fully lit
  QVariantAnimation* anim_;
};
