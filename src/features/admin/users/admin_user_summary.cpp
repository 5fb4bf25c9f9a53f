#include "features/admin/users/admin_user_summary.h"

#include "features/admin/users/admin_user_summary_data.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

std::optional<qint64> instant(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return t->toMSecsSinceEpoch();
}

std::optional<QDateTime> toLocal(std::optional<qint64> ms) {
  if (!ms) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(*ms);
}

// A flag is true only as the JSON literal true.
bool flagOf(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  return v && v->is_boolean() && v->get<bool>();
}

std::optional<QDateTime> dateOf(const Json& j, const char* key) {
  const Json* v = json::find(j, key);
  if (!v || !v->is_string()) return std::nullopt;
  return readDirectoryDate(QString::fromStdString(v->get_ref<const std::string&>()));
}

std::optional<QDateTime> isoDate(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() < 10) return std::nullopt;
  // Qt's reader takes a fraction of any length but wants a digit on both sides of its dot.
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) return std::nullopt;
  return dt;
}

std::optional<QDateTime> httpDate(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("(\\d{1,2}) (\\w{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2})"));
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QStringView month = m.capturedView(2);
  int mon = 0;
  for (int i = 0; i < 12; ++i) {
    if (month == QLatin1String(months[i])) {
      mon = i + 1;
      break;
    }
  }
  if (mon == 0) return std::nullopt;
  const QDate date(m.capturedView(3).toInt(), mon, m.capturedView(1).toInt());
  const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
}

}  // namespace

std::optional<QDateTime> readDirectoryDate(const QString& text) {
  if (auto iso = isoDate(text)) return iso;
  return httpDate(text);
}

AdminUserSummary::AdminUserSummary() : AdminUserSummary(Json::object()) {}

AdminUserSummary::AdminUserSummary(Json object) {
  auto d = std::make_shared<Data>();
  d->raw = std::move(object);
  const Json& j = d->raw;
  d->uid = json::textOr(j, "uid");
  d->email = json::textOr(j, "email");
  d->emailLower = d->email.toLower();
  d->displayName = json::text(j, "displayName");
  if (d->displayName) d->displayNameLower = d->displayName->toLower();
  d->createdAt = instant(dateOf(j, "createdAt"));
  d->lastSignIn = instant(dateOf(j, "lastSignIn"));
  d->lastActive = instant(dateOf(j, "lastActive"));
  if (d->lastSignIn && d->lastActive) d->lastSeen = std::max(*d->lastSignIn, *d->lastActive);
  else d->lastSeen = d->lastSignIn ? d->lastSignIn : d->lastActive;
  d->providers = json::texts(j, "providers");
  d->emailConfirmed = flagOf(j, "emailConfirmed");
  d->isAdmin = flagOf(j, "isAdmin");
  d->disabled = flagOf(j, "disabled");
  d->suspended = flagOf(j, "suspended");
  d_ = std::move(d);
}

QString AdminUserSummary::uid() const { return d_->uid; }
QString AdminUserSummary::email() const { return d_->email; }
std::optional<QString> AdminUserSummary::displayName() const { return d_->displayName; }
std::optional<QDateTime> AdminUserSummary::createdAt() const { return toLocal(d_->createdAt); }
std::optional<QDateTime> AdminUserSummary::lastSignIn() const { return toLocal(d_->lastSignIn); }
std::optional<QDateTime> AdminUserSummary::lastActive() const { return toLocal(d_->lastActive); }
std::optional<QDateTime> AdminUserSummary::lastSeen() const { return toLocal(d_->lastSeen); }
QStringList AdminUserSummary::providers() const { return d_->providers; }
bool AdminUserSummary::emailConfirmed() const { return d_->emailConfirmed; }
bool AdminUserSummary::isAdmin() const { return d_->isAdmin; }
bool AdminUserSummary::disabled() const { return d_->disabled; }
bool AdminUserSummary::suspended() const { return d_->suspended; }
const Json& AdminUserSummary::raw() const { return d_->raw; }

bool AdminUserSummary::matches(const QString& query) const {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) return true;
  const QString lowered = trimmed.toLower();
  if (d_->emailLower.contains(lowered)) return true;
  if (d_->displayName && d_->displayNameLower.contains(lowered)) return true;
  return d_->uid == trimmed;
}

UserDirectory decodeUserDirectory(Json answer) {
  UserDirectory out;
  if (!answer.is_object()) {
    out.error = QStringLiteral("The directory's answer is not a JSON object.");
    return out;
  }
  auto it = answer.find("users");
  if (it == answer.end() || it->is_null()) return out;
  if (!it->is_array()) {
    out.error = QStringLiteral("The directory's \"users\" is not a list.");
    return out;
  }
  out.users.reserve(it->size());
  for (Json& element : *it) {
    if (!element.is_object()) {
      out.users.clear();
      out.error = QStringLiteral("An entry of the directory is not an object.");
      return out;
    }
    out.users.emplace_back(std::move(element));
  }
  return out;
}

UserDirectory decodeUserDirectory(const QByteArray& body) {
  auto parsed = json::parse(std::string_view(body.constData(), size_t(body.size())));
  if (!parsed) {
    UserDirectory out;
    out.error = QStringLiteral("The directory's answer is not JSON.");
    return out;
  }
  return decodeUserDirectory(std::move(*parsed));
}
