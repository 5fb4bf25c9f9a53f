#pragma once

#include <QWidget>
#include <functional>

// Holds a page back until the cloud client is ready: the placeholder (or the cloud wait
// view, which says why after a while and offers Retry and Back) until then, the page once
// ready.
class WaitForFirebase : public QWidget {
  Q_OBJECT
 public:
  explicit WaitForFirebase(std::function<QWidget*()> page, QWidget* placeholder = nullptr, QWidget* parent = nullptr);
  QWidget* page() const { return page_; }

 private:
  void showPage();
  std::function<QWidget*()> builder_;
  QWidget* waiting_ = nullptr;
  QWidget* page_ = nullptr;
};
