/*
 * Turns account records into labelled plain text. usersAsText calls userAsText for each account in
 * the order given, and userAsText appends one line per fact, sending both timestamps through
 * dateOr and the provider identifiers through providerName. Nothing is kept between calls except
 * dateOr's tables and its time zone, which is read when the first date is formatted and reused
 * afterwards.
 */
#include "features/admin/users/user_text.h"

#include "features/admin/users/admin_user_summary_data.h"

#include <QTimeZone>
#include <cstdio>
#include <QStringList>

namespace {

// "3 Jun 2025, 14:05" in local time. Written by hand: the copy of ten thousand accounts
// formats twenty thousand dates, and the locale's pattern formatter with the C library's
// local-time conversion (which looks the zone up again each time) costs several times this.
QString dateOr(const std::optional<qint64>& ms) {
  if (!ms) return QStringLiteral("never");
  static const QTimeZone zone = QTimeZone::systemTimeZone();
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(*ms, zone);
  const QDate d = t.date();
  const QTime h = t.time();
  char buf[48];
  // month() counts from 1 and the table from 0, so June reads months[5]. snprintf returns the
  // length written, which sizes the string below: 17 for "3 Jun 2025, 14:05".
  const int n = std::snprintf(buf, sizeof buf, "%d %s %04d, %02d:%02d", d.day(), months[d.month() - 1], d.year(),
                              h.hour(), h.minute());
  return QString::fromLatin1(buf, n);
}

QString providerName(const QString& id) {
  if (id == QLatin1String("google.com")) return QStringLiteral("Google");
  if (id == QLatin1String("apple.com")) return QStringLiteral("Apple");
  if (id == QLatin1String("password")) return QStringLiteral("Email");
  // An identifier not listed above is shown as it is stored, so the reader still sees that a
  // provider exists.
  return id;
}

}  // namespace

QString userAsText(const AdminUserSummary& user) {
  const auto& d = user.data();
  QString out;
  out.reserve(256);
  out += QStringLiteral("Email: ") + (d.email.isEmpty() ? QStringLiteral("(none)") : d.email);
  if (d.displayName && !d.displayName->isEmpty()) out += QStringLiteral("\nName: ") + *d.displayName;
  out += QStringLiteral("\nUser ID: ") + d.uid;
  out += QStringLiteral("\nSign-in: ");
  if (d.providers.isEmpty()) {
    out += QStringLiteral("none");
  } else {
    for (int i = 0; i < d.providers.size(); ++i) {
      if (i) out += QStringLiteral(", ");
      out += providerName(d.providers[i]);
    }
  }
  out += QStringLiteral("\nEmail confirmed: ") + (d.emailConfirmed ? QStringLiteral("yes") : QStringLiteral("no"));
  out += QStringLiteral("\nJoined: ") + dateOr(d.createdAt);
  out += QStringLiteral("\nLast seen: ") + dateOr(d.lastSeen);
  // The last three lines appear only when their flag is set, and no line break follows the final
  // one. usersAsText counts on that: its two breaks then leave exactly one empty line between
  // blocks.
  if (d.isAdmin) out += QStringLiteral("\nAdmin: yes");
  if (d.disabled) out += QStringLiteral("\nAccount: disabled");
  if (d.suspended) out += QStringLiteral("\nAI access: suspended");
  return out;
}

QString usersAsText(const std::vector<AdminUserSummary>& users) {
  QString out;
  for (size_t i = 0; i < users.size(); ++i) {
    if (i) out += QStringLiteral("\n\n");
    out += userAsText(users[i]);
  }
  return out;
}
