#pragma once

#include <QObject>
#include <utility>

// Base of every change-notifying controller: views connect to changed().
class ChangeNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void notifyChanged() { emit changed(); }

 signals:
  void changed();
};

// Holds one value and notifies only when a different value is set.
template <typename T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T initial = T{}, QObject* parent = nullptr)
      : ChangeNotifier(parent), value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void setValue(T v) {
    if (v == value_) return;
    value_ = std::move(v);
    notifyChanged();
  }

 private:
  T value_;
};
