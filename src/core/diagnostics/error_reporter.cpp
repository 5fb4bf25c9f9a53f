/*
 * Turns failures into JSON records and gets them to the document store, scrubbed, masked and
 * limited in number. A live failure goes through report, which builds the record and either sends
 * it or queues it until flushPending runs. A failure that ends the process goes through
 * writePending into a file, which install reads back into the same queue at the next start. Qt
 * messages and std::terminate enter through handlers that install sets. The limits, the queue and
 * the burst share one state without a lock, so the message handler passes messages from other
 * threads to the application's thread.
 */
#include "core/diagnostics/error_reporter.h"

#include "core/config/app_version.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/cloud/firebase_ready.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// lastSent is keyed by feature and masked message and holds when a record was last accepted, not
// when it was delivered. accepted also includes records taken over from the pending file.
struct ReporterState {
  QHash<QString, QDateTime> lastSent;
  int accepted = 0;
  std::vector<Json> queue;
  std::optional<QDateTime> lastReportAt;
  std::optional<QString> burstFirst;
  std::optional<QString> appVersion;
};
ReporterState& _reporterState() {
  static ReporterState s;
  return s;
}

// Empty without a QGuiApplication, without a window, or when the pixel ratio is not a positive
// number; the negated comparison also turns away NaN.
std::optional<QSize> _firstWindowSize() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const auto windows = QGuiApplication::topLevelWindows();
  if (windows.isEmpty()) return std::nullopt;
  QWindow* w = windows.first();
  if (!(w->devicePixelRatio() > 0)) return std::nullopt;
  return w->size();  // device-independent pixels
}

// An empty path switches the pending file off: its writer and its reader both return at once.
QString _defaultPendingFile() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) return QString();
  return QDir(dir).filePath(QStringLiteral("pending_error_reports.json"));
}

// The records waiting in the pending file; none when it is absent or damaged.
std::vector<Json> _readPending(const QString& path) {
  std::vector<Json> out;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return out;
  const QByteArray bytes = file.readAll();
  const auto doc = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!doc || !doc->is_array()) return out;
  // Later steps treat an entry as a set of named fields, so anything but an object is skipped.
  for (const auto& r : *doc)
    if (r.is_object()) out.push_back(r);
  return out;
}

// True while report runs. A critical Qt message logged by something report calls comes back
// through _messageHandler and is dropped, which prevents endless recursion.
bool _inReport = false;
QtMessageHandler _previousHandler = nullptr;
std::terminate_handler _previousTerminate = nullptr;

// The earlier handler runs first and for every message type, so normal logging goes on unchanged.
void _messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (_previousHandler) _previousHandler(type, context, message);
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  QString feature = context.category ? QString::fromUtf8(context.category) : QString();
  if (feature.isEmpty() || feature == QStringLiteral("default")) feature = QStringLiteral("Qt");
  std::optional<QString> where;
  // Qt may leave file and function null, as release builds do by default. The text is copied now
  // because the context's pointers need not outlive this call.
  if (context.file)
    where = QStringLiteral("%1:%2 %3")
                .arg(QString::fromUtf8(context.file))
                .arg(context.line)
                .arg(QString::fromUtf8(context.function ? context.function : ""));
  auto* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(
        app, [message, where, feature] { ErrorReporter::report(message, std::nullopt, feature, where); },
        Qt::QueuedConnection);
    return;
  }
  // Qt gives no stack trace; where the message was raised is its context.
  // A fatal message ends the process when this returns: no send would finish.
  if (type == QtFatalMsg) ErrorReporter::writePending(message, feature);
  else ErrorReporter::report(message, std::nullopt, feature, where);
}

// The process ends here, so the record is written now and sent by the next start.
void _terminateHandler() {
  // Null when std::terminate was called with no exception being handled; the fixed text is then
  // recorded.
  const auto error = std::current_exception();
  ErrorReporter::writePending(error ? errorText(error) : QStringLiteral("terminate called without an active exception"),
                              QStringLiteral("Uncaught"));
  // The earlier handler normally ends the process itself. abort covers the case that there is none
  // or that it comes back, since a terminate handler must not return.
  if (_previousTerminate) _previousTerminate();
  std::abort();
}

}  // namespace

// The values follow the order of the fields in Hooks. routeText, panelState and countStat start
// unset, so records carry no route or panel and nothing is counted until they are assigned.
ErrorReporter::Hooks& ErrorReporter::hooks() {
  static Hooks h{{}, &_firstWindowSize, {}, {}, &appversion::text, &_defaultPendingFile};
  return h;
}

QString ErrorReporter::scrub(const QString& text) {
  static const QRegularExpression bearer(QStringLiteral(R"(\b[Bb][Ee][Aa][Rr][Ee][Rr]\s+[A-Za-z0-9._~+/=-]+)"));
  static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
  static const QRegularExpression tokenField(QStringLiteral(
      R"(\b(access_token|id_token|refresh_token|idToken|refreshToken|accessToken)(["']?\s*[:=]\s*["']?)[^"'&\s,;}]+)"));
  static const QRegularExpression email(
      QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"));
  QString out = text;
  out.replace(bearer, QStringLiteral("Bearer <token>"));
  out.replace(jwt, QStringLiteral("<token>"));
  // Keeps the field's name and separator and replaces only the value: "id_token=abc&x=1" becomes
  // "id_token=<token>&x=1".
  out.replace(tokenField, QStringLiteral("\\1\\2<token>"));
  out.replace(email, QStringLiteral("<email>"));
  return out;
}

// Makes two occurrences of one failure read the same, so that they share a key: "run_ab12cd34
// failed" and "run_ef56gh78 failed" both become "… failed". The result is for comparing and for
// the "after" field; the record's own message keeps its ids.
QString ErrorReporter::plainMessage(const QString& text) {
  static const QRegularExpression widget(QStringLiteral(R"((minified:)?[A-Za-z_$][\w$]*#[0-9a-f]{5}\b)"));
  static const QRegularExpression uuid(
      QStringLiteral(R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"));
  static const QRegularExpression ids(QStringLiteral(R"(\b(chat|run)_[A-Za-z0-9_-]{8,})"));
  QString out = text;
  out.replace(widget, QStringLiteral("a widget"));
  out.replace(uuid, QString::fromUtf8("\u2026"));
  out.replace(ids, QString::fromUtf8("\u2026"));
  return out;
}

// Masks before cutting, so the length of an id does not shift which characters fall within the
// first kKeyChars. report builds the same key inline from its masked text; the two must stay
// alike.
QString ErrorReporter::keyFor(const QString& feature, const QString& message) {
  return feature + "|" + plainMessage(scrub(message)).left(kKeyChars);
}

// Returns the message that opened the current burst when this one differs from it, otherwise
// nothing. Each call moves lastReportAt, so a burst lasts while the gaps stay under 300 seconds: A
// at 0 s, B at 200 s and B at 450 s both give A, but B at 800 s comes after a gap of 350 s and
// opens a new burst.
std::optional<QString> ErrorReporter::_burstStartedBy(const QString& masked, const QDateTime& now) {
  auto& s = _reporterState();
  const auto previous = s.lastReportAt;
  s.lastReportAt = now;
  if (!previous || previous->secsTo(now) >= kBurstSeconds) {
    s.burstFirst = masked;
    return std::nullopt;
  }
  if (!s.burstFirst) s.burstFirst = masked;
  if (*s.burstFirst != masked) return s.burstFirst;
  return std::nullopt;
}

Json ErrorReporter::where() {
  Json out = Json::object();
  const auto& h = hooks();
  try {
    if (h.routeText) {
      const QString route = h.routeText();
      if (!route.isEmpty()) out["route"] = clip(route, 300).toStdString();
    }
    if (h.windowSize) {
      if (const auto size = h.windowSize())
        out["window"] = QStringLiteral("%1×%2").arg(size->width()).arg(size->height()).toStdString();
    }
  } catch (...) {
    // A throwing hook costs only what was not yet gathered; a route already read stays in the
    // record, and the panel is not asked.
    return out;
  }
  try {
    if (h.panelState)
      if (const auto panel = h.panelState()) out["panel"] = panel->toStdString();
  } catch (...) {
  }
  return out;
}

namespace {
// The fields every record starts with, in their stored order.
Json _record(const QString& message, const std::optional<QString>& stack, const QString& feature,
             const std::optional<QString>& context) {
  // The message must arrive scrubbed, as both callers do. The stack and context are scrubbed here,
  // before clipping, because a token or address cut in half might no longer match its pattern.
  Json record = Json::object();
  record["errorMessage"] = ErrorReporter::clip(message, 1000).toStdString();
  record["feature"] = ErrorReporter::clip(feature, 80).toStdString();
  if (stack) record["stack"] = ErrorReporter::clip(ErrorReporter::scrub(*stack), 2000).toStdString();
  if (context) record["context"] = ErrorReporter::clip(ErrorReporter::scrub(*context), 1500).toStdString();
  record["platform"] = "windows";
  const Json place = ErrorReporter::where();
  for (auto it = place.begin(); it != place.end(); ++it) record[it.key()] = it.value();
  return record;
}

// An unset, empty or throwing hook gives "unknown", so a version problem does not cost the record.
QString _versionText() {
  try {
    const auto& hook = ErrorReporter::hooks().appVersion;
    const QString v = hook ? hook() : QString();
    return v.isEmpty() ? QStringLiteral("unknown") : v;
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

// Counts accepted reports, whether or not they reach the store.
void _countReport(const QString& feature) {
  if (const auto& count = ErrorReporter::hooks().countStat) {
    count(QStringLiteral("errors"));
    count(QStringLiteral("error_") + feature);
  }
}
}  // namespace

void ErrorReporter::report(const QString& error, const std::optional<QString>& stack, const QString& feature,
                           const std::optional<QString>& context) {
  if (_inReport) return;  // an error raised while reporting is not reported again
  _inReport = true;
  try {
    auto& s = _reporterState();
    const QString message = scrub(error);
    const QString masked = plainMessage(message);
    const QString key = feature + "|" + masked.left(kKeyChars);
    const QDateTime now = Clock::instance().now();
    // Comes before the limits, so a repeat that is held back still extends the burst.
    const auto after = _burstStartedBy(masked, now);

    const auto last = s.lastSent.constFind(key);
    // Held-back repeats do not touch lastSent, so the wait runs from the last accepted report:
    // after one at 0 s, a repeat at 599 s is dropped and one at 600 s passes.
    const bool due = last == s.lastSent.constEnd() || last->secsTo(now) >= kRepeatSeconds;
    if (due && s.accepted < kMaxPerRun) {
      s.lastSent.insert(key, now);
      ++s.accepted;
      _countReport(feature);
      Json record = _record(message, stack, feature, context);
      if (after) record["after"] = clip(*after, 300).toStdString();

      if (FirebaseReady::isReady()) {
        // The returned task is dropped and runs on by itself; _send catches its own failures.
        _send(std::move(record));
      } else if (static_cast<int>(s.queue.size()) < kQueueLimit) {
        s.queue.push_back(std::move(record));
      }
    }
  } catch (...) {
  }
  // Reached after a failure as well; if the flag stayed set, later reports would be ignored.
  _inReport = false;
}

void ErrorReporter::writePending(const QString& error, const QString& feature) {
  try {
    const QString path = hooks().pendingFile ? hooks().pendingFile() : QString();
    if (path.isEmpty()) return;
    std::vector<Json> records = _readPending(path);
    // When the file is full, the older records stay and the new one is dropped.
    if (static_cast<int>(records.size()) >= kQueueLimit) return;
    Json record = _record(scrub(error), std::nullopt, feature, std::nullopt);
    // The version of the run that failed, not of the one that sends it.
    record["appVersion"] = _versionText().toStdString();
    records.push_back(std::move(record));
    Json doc = Json::array();
    for (auto& r : records) doc.push_back(std::move(r));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only on commit, so a process that dies while writing leaves
    // the earlier records intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(json::dump(doc).toUtf8());
    file.commit();
  } catch (...) {
  }
}

void ErrorReporter::queuePendingFromLastRun() {
  try {
    const QString path = hooks().pendingFile ? hooks().pendingFile() : QString();
    if (path.isEmpty() || !QFile::exists(path)) return;
    std::vector<Json> records = _readPending(path);
    // Removed before the records are queued, so a later start does not queue them a second time.
    QFile::remove(path);
    auto& s = _reporterState();
    for (auto& record : records) {
      if (s.accepted >= kMaxPerRun) break;
      // Old records use up this run's limit but leave lastSent alone, so the same failure
      // happening again now is still reported.
      ++s.accepted;
      const auto feature = json::text(record, "feature");
      _countReport(feature.value_or(QString()));
      if (static_cast<int>(s.queue.size()) < kQueueLimit) s.queue.push_back(std::move(record));
    }
  } catch (...) {
  }
}

// Takes the record by value because the coroutine's frame must own it while it is suspended.
// Without a signed-in user the record is dropped.
QCoro::Task<void> ErrorReporter::_send(Json record) {
  try {
    const auto user = FirebaseReady::currentUser();
    if (!user) co_return;
    auto& s = _reporterState();
    if (!s.appVersion) s.appVersion = _versionText();
    // A record left by a run that ended keeps the version of that run.
    if (!record.contains("appVersion")) record["appVersion"] = s.appVersion->toStdString();
    record["userId"] = user->uid.toStdString();
    record["timestamp"] = DocumentStore::serverTimestamp();
    DocumentStore* store = DocumentStore::registered();
    if (!store) throw DocumentStoreError(QStringLiteral("unavailable"), QStringLiteral("no cloud document store"));
    auto add = store->addDocument(QStringLiteral("app_errors"), record);
    co_await add;
  } catch (...) {
    // Logged at debug level, which _messageHandler does not report, so a failed send does not
    // create another report.
    qDebug().noquote() << "Error report not sent: " + errorText(std::current_exception());
  }
}

QCoro::Task<void> ErrorReporter::flushPending() {
  // The queue is emptied before the first wait, so a report queued during a send goes into a fresh
  // queue and does not disturb this loop.
  auto queued = std::move(_reporterState().queue);
  _reporterState().queue.clear();
  for (auto& record : queued) {
    auto send = _send(std::move(record));
    co_await send;
  }
}

int ErrorReporter::queuedCount() { return static_cast<int>(_reporterState().queue.size()); }

void ErrorReporter::install() {
  static bool installed = false;
  // A second installation would get _messageHandler back as its own predecessor, and it would then
  // call itself without end.
  if (installed) return;
  installed = true;
  _previousHandler = qInstallMessageHandler(&_messageHandler);
  _previousTerminate = std::set_terminate(&_terminateHandler);
  queuePendingFromLastRun();
}

// Hooks and installed handlers stay as they are.
void ErrorReporter::resetForTesting() { _reporterState() = ReporterState{}; }
