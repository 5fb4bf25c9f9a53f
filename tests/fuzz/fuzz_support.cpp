#include "fuzz_support.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
  }
}
}  // namespace

void ensureApp() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quiet);
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives as long as the process
}

QList<QByteArray> split(QByteArrayView b, char separator, int maxParts) {
  QList<QByteArray> out;
  qsizetype from = 0;
  while (out.size() + 1 < maxParts) {
    const qsizetype at = b.indexOf(separator, from);
    if (at < 0) break;
    out << b.sliced(from, at - from).toByteArray();
    from = at + 1;
  }
  out << b.sliced(from).toByteArray();
  return out;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

Pieces::Pieces(QByteArrayView seed) : state_(2166136261u) {
  for (char c : seed.first(std::min<qsizetype>(seed.size(), 8))) state_ = (state_ ^ std::uint8_t(c)) * 16777619u;
  if (state_ == 0) state_ = 1;
}

int Pieces::next(int most) {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return 1 + int(state_ % std::uint32_t(std::max(1, most)));
}

}  // namespace fuzz
