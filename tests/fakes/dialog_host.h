#pragma once

#include "core/diagnostics/detached_task.h"
#include "core/routing/navigator.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <qcoro/qcorotask.h>

// A window with a navigator and one plain page, from which a test opens dialogs and reads
// what they answer.
class DialogHost {
 public:
  DialogHost() {
    window_ = new QWidget;
    window_->resize(900, 1200);
    nav_ = new Navigator(window_);
    nav_->resize(900, 1200);
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("host_page"));
    startDetached(nav_->push(std::make_unique<Route>(RouteSettings{"/host", {}}, page_)), QStringLiteral("test"));
    window_->show();
    QCoreApplication::processEvents();
  }
  ~DialogHost() { delete window_; }
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  QWidget* page() const { return page_; }
  Navigator* nav() const { return nav_; }
  QWidget* window() const { return window_; }

  // Starts `task`; its answer lands in `out` (set once it ends).
  template <typename T>
  void open(QCoro::Task<std::optional<T>> task, std::shared_ptr<std::optional<std::optional<T>>> out) {
    auto run = [](QCoro::Task<std::optional<T>> t,
                  std::shared_ptr<std::optional<std::optional<T>>> o) -> QCoro::Task<void> {
      try {
        o->emplace(co_await t);
      } catch (const std::exception& e) {
        qWarning("dialog failed: %s", e.what());
        throw;
      }
    };
    startDetached(run(std::move(task), out), QStringLiteral("test"));
    QCoreApplication::processEvents();
  }

  template <typename W>
  W* find(const char* name = nullptr) const {
    return name ? nav_->findChild<W*>(QString::fromLatin1(name)) : nav_->findChild<W*>();
  }

  // The text field of the open dialog named "field_<name>".
  QLineEdit* field(const char* name) const { return find<QLineEdit>((std::string("field_") + name).c_str()); }
  // Types `text` over what the field holds, as a user would: all of it selected, erased, typed.
  static void retype(QLineEdit* f, const QString& text) {
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, text);
  }

  // A button is clicked as a tap would (it need not be laid out yet); another view gets a
  // mouse click in its middle.
  static void click(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
    else QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
  }

 private:
  QWidget* window_;
  Navigator* nav_;
  QWidget* page_;
};

template <typename T>
std::shared_ptr<std::optional<std::optional<T>>> answerSlot() {
  return std::make_shared<std::optional<std::optional<T>>>();
}
