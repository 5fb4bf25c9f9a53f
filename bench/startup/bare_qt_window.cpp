// The start-up benchmark's peer: the least a Qt Widgets program does to show a window of
// Kestrove's size (a main window with an empty central widget). At the end of its first
// painted frame it writes "[bare window] drawn" to stderr, as Kestrove's start-up trace
// writes "dashboard drawn"; the benchmark times both from the process being started.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace {
class Content : public QWidget {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Paint && !drawn_) {
      drawn_ = true;
      // The rest of the frame (the window's own parts) is painted in the same pass.
      QTimer::singleShot(0, [] {
        std::fprintf(stderr, "[bare window] drawn\n");
        std::fflush(stderr);
      });
    }
    return QWidget::event(e);
  }

 private:
  bool drawn_ = false;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.setGeometry(10, 10, 1280, 720);
  window.setCentralWidget(new Content);
  window.show();
  return app.exec();
}
