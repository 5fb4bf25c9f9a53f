/*
 * Sends usage statistics and a daily presence ping to two server functions. AppStats gathers
 * counts and timings in memory and posts them on a timer and when the app is suspended or hidden,
 * putting them back if the send fails in a way worth repeating. AppPresence pings at start and on
 * each return to the foreground, but keeps the last confirmed day in the preferences, so further
 * pings that day end early. Both run their sends as detached tasks, with a flag that stops a
 * second send from overlapping the first.
 */
#include "core/diagnostics/app_stats.h"

#include "core/config/app_http.h"
#include "core/config/firebase_endpoints.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/preferences.h"
#include "core/runtime/clock.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLocale>
#include <stdexcept>

namespace {

const QString kStats = QStringLiteral("Statistics");
const QString kPresence = QStringLiteral("Presence");

QByteArray bytesOf(const Json& j) { return QByteArray::fromStdString(j.dump()); }

std::function<QString()>& countrySource() {
  static std::function<QString()> f;
  return f;
}

// Does nothing without a GUI application, as in a console test. Passing the receiver ties the
// connection to it, which lets resetForTesting() drop it.
void followLifecycle(QObject* receiver, std::function<void(Qt::ApplicationState)> onChange) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  QObject::connect(app, &QGuiApplication::applicationStateChanged, receiver,
                   [onChange](Qt::ApplicationState s) { onChange(s); });
}

}  // namespace

// ---- statistics ----

AppStats& AppStats::instance() {
  static AppStats* stats = new AppStats;  // lives as long as the process
  return *stats;
}

// Reduces a name to a-z, 0-9 and single underscores: "Mud Pump (v2)" becomes "mud_pump_v2_" in the
// loop and "mud_pump_v2" after trimming. Names that differ only in case or punctuation therefore
// share one entry.
QString AppStats::nameFor(const QString& name) {
  const QString lower = name.toLower();
  QString out;
  out.reserve(lower.size());
  for (QChar c : lower) {
    const char16_t u = c.unicode();
    const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    const QChar next = keep ? c : QChar(u'_');
    if (next == u'_' && out.endsWith(u'_')) continue;
    out.append(next);
  }
  while (out.startsWith(u'_')) out.remove(0, 1);
  while (out.endsWith(u'_')) out.chop(1);
  if (out.isEmpty()) return QStringLiteral("unknown");
  return out.left(kMaxNameLength);
}

// Counts and timings share one limit. At the limit a name known to either map still passes, while
// new names are dropped silently.
bool AppStats::_room(const QString& key) const {
  if (counts_.count(key) || timings_.count(key)) return true;
  return static_cast<int>(counts_.size() + timings_.size()) < kMaxNames;
}

void AppStats::count(const QString& name, long long amount) {
  const QString key = nameFor(name);
  if (!counts_.count(key) && !_room(key)) return;
  counts_[key] += amount;
}

void AppStats::time(const QString& name, std::chrono::microseconds duration) {
  const QString key = nameFor(name);
  if (!timings_.count(key) && !_room(key)) return;
  Timing& t = timings_[key];
  // Whole milliseconds only: 2500 microseconds add 2, and 999 add 0 but still count as a sample.
  t.ms += duration.count() / 1000;
  t.samples += 1;
}

Json AppStats::body(const std::map<QString, long long>& counts, const std::map<QString, Timing>& timings) {
  Json c = Json::object();
  for (const auto& [k, v] : counts) c[k.toStdString()] = v;
  Json t = Json::object();
  for (const auto& [k, v] : timings) {
    Json one = Json::object();
    one["ms"] = v.ms;
    one["n"] = v.samples;
    t[k.toStdString()] = one;
  }
  Json b = Json::object();
  b["counts"] = c;
  b["timings"] = t;
  b["platform"] = "windows";
  return b;
}

void AppStats::start() {
  // A second call would add another timer and another lifecycle connection.
  if (started_) return;
  started_ = true;
  timer_ = Timers::instance().repeating(kFlushEvery, [] { startDetached(AppStats::instance().flush(), kStats); });
  followLifecycle(this, [](Qt::ApplicationState s) { AppStats::instance().onLifecycle(s); });
  count(QStringLiteral("app_open"));
}

void AppStats::onLifecycle(Qt::ApplicationState state) {
  if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) startDetached(flush(), kStats);
}

QCoro::Task<void> AppStats::flush() {
  // An empty flush sends nothing, and a flush during a send leaves the new counts for a later one.
  if (sending_ || (counts_.empty() && timings_.empty())) co_return;
  CloudSession* session = FirebaseReady::session();
  if (!session || !FirebaseReady::currentUser()) co_return;  // kept for a signed-in user
  sending_ = true;
  // The payload is built before the swap empties the maps. Whatever is counted during the awaits
  // below goes into the fresh maps, so it is neither lost nor sent twice.
  const Json payload = body(counts_, timings_);
  std::map<QString, long long> sentCounts;
  std::map<QString, Timing> sentTimings;
  sentCounts.swap(counts_);
  sentTimings.swap(timings_);
  QString failure;
  try {
    auto read = session->idToken(false);
    const IdTokenResult token = co_await read;
    if (token.token.isEmpty()) throw std::runtime_error("No token");
    auto post = AppHttp::postFunction(QStringLiteral("appStats"), FirebaseEndpoints::authenticatedHeaders(token.token),
                                      bytesOf(payload), kTimeout);
    const AppHttpAnswer answer = co_await post;
    // Only 429 and server errors put the data back. Other answers, including 4xx refusals, let it
    // go, so a rejected payload is not sent again and again.
    if (answer.status >= 500 || answer.status == 429) failure = QStringLiteral("appStats %1").arg(answer.status);
  } catch (...) {
    failure = currentErrorText();
  }
  if (!failure.isEmpty()) {
    // Back into the maps, beside what was counted meanwhile, past the name limit if need be.
    for (const auto& [k, v] : sentCounts) counts_[k] += v;
    for (const auto& [k, v] : sentTimings) {
      Timing& t = timings_[k];
      t.ms += v.ms;
      t.samples += v.samples;
    }
    qWarning().noquote() << "App statistics not sent:" << failure;
  }
  sending_ = false;
}

void AppStats::resetForTesting() {
  counts_.clear();
  timings_.clear();
  sending_ = false;
  started_ = false;
  if (timer_) Timers::instance().cancel(timer_);
  timer_ = 0;
  disconnect();
  // Removes the application's connection to this object, so the next start() does not leave two
  // handlers.
  if (auto* app = QCoreApplication::instance()) app->disconnect(this);
}

// ---- presence ----

AppPresence& AppPresence::instance() {
  static AppPresence* presence = new AppPresence;
  return *presence;
}

// The day is taken in UTC, so it changes at the same moment in every time zone.
QString AppPresence::today() { return Clock::instance().now().toUTC().date().toString(Qt::ISODate); }

QString AppPresence::country() {
  // A source that was set replaces the system locale; an unknown territory gives empty text.
  if (countrySource()) return countrySource()();
  const QLocale::Territory t = QLocale::system().territory();
  if (t == QLocale::AnyTerritory) return QString();
  return QLocale::territoryToCode(t);
}

void AppPresence::setCountrySource(std::function<QString()> source) { countrySource() = std::move(source); }

Json AppPresence::body(long long dayCount) {
  Json b = Json::object();
  b["platform"] = "windows";
  b["country"] = country().toStdString();
  b["days"] = dayCount;
  return b;
}

void AppPresence::start() {
  if (started_) return;
  started_ = true;
  followLifecycle(this, [](Qt::ApplicationState s) { AppPresence::instance().onLifecycle(s); });
  startDetached(ping(), kPresence);
}

void AppPresence::onLifecycle(Qt::ApplicationState state) {
  // Only a change into the active state counts, so repeated active signals do not ping again.
  const bool resumed = state == Qt::ApplicationActive && last_ != Qt::ApplicationActive;
  last_ = state;
  if (resumed) startDetached(ping(), kPresence);
}

QCoro::Task<void> AppPresence::ping() {
  if (busy_) co_return;
  busy_ = true;
  auto& prefs = Preferences::instance();
  const QString day = today();
  // An absent value does not equal the day, so a first run goes on to send.
  if (prefs.getString(kLastDayKey) == day) {
    busy_ = false;
    co_return;
  }
  // A missing or negative stored value counts as 0, so the first ping sends 1.
  const long long days = std::max(0LL, prefs.getInt(kDaysKey).value_or(0));
  try {
    FirebaseEndpoints::Headers headers = FirebaseEndpoints::appCheckHeaders();
    // Presence is sent for guests too; a signed-in user's token goes along when it can be had.
    if (CloudSession* session = FirebaseReady::session(); session && FirebaseReady::currentUser()) {
      QString token;
      try {
        auto read = session->idToken(false);
        token = (co_await read).token;
      } catch (...) {
        // A token failure is not fatal: the ping goes out with the App Check headers chosen above.
        token.clear();
      }
      if (!token.isEmpty()) headers = FirebaseEndpoints::authenticatedHeaders(token);
    }
    auto post = AppHttp::postFunction(QStringLiteral("appPresence"), headers, bytesOf(body(days + 1)), kTimeout);
    const AppHttpAnswer answer = co_await post;
    // Day and total are stored only after a successful answer. With 4 stored, a failed ping leaves
    // 4 and the old day, so the next return to the foreground sends 5 again.
    if (answer.ok()) {
      prefs.setString(kLastDayKey, day);
      prefs.setInt(kDaysKey, days + 1);
    }
  } catch (...) {
    qWarning().noquote() << "Presence not sent:" << currentErrorText();
  }
  busy_ = false;
}

void AppPresence::resetForTesting() {
  started_ = false;
  busy_ = false;
  last_ = Qt::ApplicationActive;
  if (auto* app = QCoreApplication::instance()) app->disconnect(this);
}
