#include "features/admin/users/user_text.h"

#include "features/admin/users/admin_user_summary_data.h"

#include <QLocale>
#include <QStringList>

namespace {

QString dateOr(const std::optional<qint64>& ms) {
  if (!ms) return QStringLiteral("never");
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(QDateTime::fromMSecsSinceEpoch(*ms), QStringLiteral("d MMM yyyy, HH:mm"));
}

QString providerName(const QString& id) {
  if (id == QLatin1String("google.com")) return QStringLiteral("Google");
  if (id == QLatin1String("apple.com")) return QStringLiteral("Apple");
  if (id == QLatin1String("password")) return QStringLiteral("Email");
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
