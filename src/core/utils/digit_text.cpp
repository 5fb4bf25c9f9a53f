#include "core/utils/digit_text.h"

QString digitsPlusOne(const QString& digits) {
  QString out = digits;
  for (qsizetype i = out.size() - 1; i >= 0; --i) {
    if (out[i] == QLatin1Char('9')) {
      out[i] = QLatin1Char('0');
      continue;
    }
    out[i] = QChar(out[i].unicode() + 1);
    return out;
  }
  return QLatin1Char('1') + out;
}
