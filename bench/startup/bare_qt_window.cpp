// The start-up benchmark's peers: the least a Qt Widgets program does to show a window of
// Kestrove's size (a main window with an empty central widget), and with `--text` the same
// window showing one line of text in the app's font (the system's default with the Arabic
// fallback the app adds), since any window that shows text pays for the font set-up. At the
// end of its first painted frame it writes "[bare window] drawn" to stderr, as Kestrove's
// start-up trace writes "dashboard drawn"; the benchmark times both from the process being
// started.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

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
  const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.setGeometry(10, 10, 1280, 720);
  auto* content = new Content;
  if (text) {
    // The font as Kestrove sets it for the whole application.
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    families << QStringLiteral("Noto Sans Arabic");
    font.setFamilies(families);
    QApplication::setFont(font);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Kill sheets, volumes and tallies for the rig floor")), 0,
                      Qt::AlignLeft | Qt::AlignTop);
  }
  window.setCentralWidget(content);
  window.show();
  return app.exec();
}
