#include "features/assistant/chat_text.h"

#include "features/assistant/reply_markup.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

QString chatTranscript(const QList<ChatMessage>& messages, const QString& userLabel) {
  QString out;
  bool first = true;
  for (const ChatMessage& m : messages) {
    if (m.role == ChatRole::tool) continue;
    QStringList files;
    for (const AttachedFile& f : m.fileAttachments) files << f.name;
    for (const ChatFile& f : m.exportableFiles) files << f.name;
    const QString text = m.content.trimmed();
    if (text.isEmpty() && files.isEmpty()) continue;
    if (!first) out += QLatin1Char('\n');
    first = false;
    out += (m.role == ChatRole::user ? userLabel + QLatin1Char(':') : QStringLiteral("Vessio:")) + QLatin1Char('\n');
    if (!text.isEmpty()) out += text + QLatin1Char('\n');
    for (const QString& f : files) out += QLatin1Char('[') + f + QStringLiteral("]\n");
  }
  qsizetype end = out.size();
  while (end > 0 && out.at(end - 1).isSpace()) --end;
  out.truncate(end);
  return out;
}

qint64 attachmentBytes(const AttachedFile& file) {
  const qint64 n = file.base64.size();
  if (n > 0) {
    if (file.base64.endsWith(QLatin1String("=="))) return (3 * n) / 4 - 2;
    return (3 * n) / 4 - (file.base64.endsWith(QLatin1Char('=')) ? 1 : 0);
  }
  return file.extractedText ? file.extractedText->size() : 0;
}

bool isAttachStep(const QString& step) {
  static const QRegularExpression attach(
      QStringLiteral("^(re-?)?(attach|upload)\\b|^(send|add|share) (me )?(the|your|a|my) "
                     ".*(file|photo|picture|image|workbook|sheet|excel|pdf)|"
                     "^(أرفق|ارفق|أعد إرفاق|اعد ارفاق|ارفع|أرسل الملف|ارسل الملف|أضف صورة|اضف صورة)"));
  return attach.match(wellFormedReply(step).trimmed().toLower()).hasMatch();
}

QString resultNumber(double x) {
  if (std::isnan(x)) return QStringLiteral("NaN");
  if (std::isinf(x)) return x > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (x != 0 && std::fabs(x) < 1) {
    // Four significant digits; the exponent form only below 1e-6.
    const int exponent = int(std::floor(std::log10(std::fabs(x))));
    QString t;
    if (exponent < -6) {
      t = QString::number(x, 'e', 3);  // "1.234e-07"
      // The short exponent form: no "+", no leading zeros.
      const qsizetype e = t.indexOf(QLatin1Char('e'));
      QString mantissa = t.left(e), power = t.mid(e + 1);
      const bool negative = power.startsWith(QLatin1Char('-'));
      power.remove(0, 1);
      while (power.size() > 1 && power.startsWith(QLatin1Char('0'))) power.remove(0, 1);
      return mantissa + QStringLiteral("e") + (negative ? QStringLiteral("-") : QStringLiteral("+")) + power;
    }
    t = QString::number(x, 'f', std::max(0, 3 - exponent));
    if (t.contains(QLatin1Char('.'))) {
      while (t.endsWith(QLatin1Char('0'))) t.chop(1);
      if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    return t;
  }
  if (std::fabs(x) >= 1e21) return QString::number(x, 'g', 17);
  return QString::number(x, 'f', 2);
}

QString resultKeyText(const QString& key) {
  QStringList parts = QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
  for (QString& p : parts)
    if (!p.isEmpty()) p[0] = p[0].toUpper();
  return parts.join(QLatin1Char(' '));
}

AgentPanelLayout AgentPanelLayout::of(QSizeF size) {
  AgentPanelLayout l;
  l.compact = size.height() < 600;
  l.narrow = size.width() < 420;
  l.showHeader = size.height() >= 220;
  l.inputMaxHeight = std::clamp(0.22 * size.height(), 36.0, 120.0);
  return l;
}

QString historyAge(const QDateTime& created, const QDateTime& now) {
  const qint64 secs = created.secsTo(now);
  if (secs < 60) return QStringLiteral("Just now");
  if (secs < 3600) return QStringLiteral("%1m ago").arg(secs / 60);
  if (secs < 86400) return QStringLiteral("%1h ago").arg(secs / 3600);
  if (secs < 7 * 86400) return QStringLiteral("%1d ago").arg(secs / 86400);
  const QDate d = created.toLocalTime().date();
  return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QString chatFileSize(qint64 bytes) { return QStringLiteral("%1 KB").arg((std::max<qint64>(0, bytes) + 1023) / 1024); }
