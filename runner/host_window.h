#pragma once

#include "engine.h"

#include <QMainWindow>
#include <functional>
#include <memory>

// The program's main window: loads the app, registers the native plugins, puts
// the app's root view in as its content and shows itself after the first frame.
class HostWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit HostWindow(EngineProject project, QWidget* parent = nullptr);
  ~HostWindow() override;

  // Opens the (still hidden) window at the scaled placement and starts the app.
  // False when the app cannot be loaded or gives no view; nothing is shown then.
  bool openWindow(const QString& title, int x, int y, int width, int height);
  const QString& error() const { return error_; }
  bool hasShown() const { return shown_; }
  // Runs once the app library is loaded, just before its entry point.
  void setBeforeApp(std::function<void()> beforeApp) { beforeApp_ = std::move(beforeApp); }

  // Restores a minimised window and brings it to the front.
  void restoreAndRaise();

 signals:
  void firstShown();

 protected:
  bool event(QEvent* e) override;

 private:
  void showAfterFirstFrame();
  EngineProject project_;
  std::unique_ptr<EngineController> controller_;
  QString error_;
  std::function<void()> beforeApp_;
  bool shown_ = false;
};
