#include "core/utils/iso_stamp.h"

#include "core/runtime/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

IsoStamp IsoStamp::now() { return IsoStamp{Clock::instance().now().toLocalTime(), 0}; }

IsoStamp IsoStamp::parse(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|[+-]\d{2}:?\d{2})?\s*$)"));
  const auto m = re.match(text);
  IsoStamp out;
  if (!m.hasMatch()) return out;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const int h = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
  const int mi = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
  const int s = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
  QString frac = m.captured(7);
  frac = frac.leftJustified(6, QLatin1Char('0')).left(6);
  const int allMicros = frac.toInt();
  const QTime time(h, mi, s, allMicros / 1000);
  if (!date.isValid() || !time.isValid()) return out;
  const QString zone = m.captured(8);
  if (zone.isEmpty()) {
    out.at = QDateTime(date, time, Qt::LocalTime);
  } else if (zone == QLatin1String("Z")) {
    out.at = QDateTime(date, time, QTimeZone::utc());
  } else {
    QString z = zone;
    z.remove(QLatin1Char(':'));
    const int sign = z.startsWith(QLatin1Char('-')) ? -1 : 1;
    const int offset = sign * (z.mid(1, 2).toInt() * 3600 + z.mid(3, 2).toInt() * 60);
    out.at = QDateTime(date, time, QTimeZone(offset)).toUTC();
  }
  out.micros = allMicros % 1000;
  return out;
}

QString IsoStamp::toIso() const {
  if (!at.isValid()) return {};
  const bool utc = at.timeSpec() == Qt::UTC || (at.timeSpec() == Qt::TimeZone && at.timeZone() == QTimeZone::utc());
  QString s = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (micros != 0) s += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  if (utc) s += QLatin1Char('Z');
  return s;
}
