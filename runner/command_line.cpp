#include "command_line.h"

#include <QStringDecoder>

QByteArrayList commandLineArguments(int argc, const char* const* argv) {
  QByteArrayList out;
  for (int i = 1; i < argc && argv; ++i) {
    QByteArray arg = argv[i] ? QByteArray(argv[i]) : QByteArray();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(arg);
    out << (decoder.hasError() ? QByteArray() : text.toUtf8());
  }
  return out;
}
