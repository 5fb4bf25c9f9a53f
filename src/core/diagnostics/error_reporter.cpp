#include "core/diagnostics/error_reporter.h"

#include "core/utils/error_text.h"

#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/startup/firebase_ready.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <cmath>
#include <exception>
#include <vector>

namespace {

struct ReporterState {
  QHash<QString, QDateTime> lastSent;
  int accepted = 0;
  std::vector<Json> queue;
  std::optional<QDateTime> lastReportAt;
  std::optional<QString> burstFirst;
  std::optional<QString> appVersion;
};
ReporterState& _state() {
  static ReporterState s;
  return s;
}

std::optional<QSize> _firstWindowSize() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  const auto windows = QGuiApplication::topLevelWindows();
  if (windows.isEmpty()) return std::nullopt;
  QWindow* w = windows.first();
  if (!(w->devicePixelRatio() > 0)) return std::nullopt;
  return w->size();  // device-independent pixels
}

QString _defaultVersion() {
  const QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) return QStringLiteral("unknown");
  const QString build = QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber").toString()
                                                     : QString();
  return build.isEmpty() ? version : version + "+" + build;
}

bool _inReport = false;
QtMessageHandler _previousHandler = nullptr;
std::terminate_handler _previousTerminate = nullptr;

void _messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (_previousHandler) _previousHandler(type, context, message);
  if (type != QtCriticalMsg && type != QtFatalMsg) return;
  QString feature = context.category ? QString::fromUtf8(context.category) : QString();
  if (feature.isEmpty() || feature == QStringLiteral("default")) feature = QStringLiteral("Qt");
  std::optional<QString> where;
  if (context.file) where = QStringLiteral("%1:%2 %3").arg(QString::fromUtf8(context.file)).arg(context.line).arg(
                                QString::fromUtf8(context.function ? context.function : ""));
  auto* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    QMetaObject::invokeMethod(
        app, [message, where, feature] { ErrorReporter::report(message, std::nullopt, feature, where); },
        Qt::QueuedConnection);
    return;
  }
  // Qt gives no stack trace; where the message was raised is its context.
  ErrorReporter::report(message, std::nullopt, feature, where);
}

void _terminateHandler() {
  if (auto error = std::current_exception()) ErrorReporter::report(errorText(error), std::nullopt, "Uncaught");
  if (_previousTerminate) _previousTerminate();
  std::abort();
}

}  // namespace

ErrorReporter::Hooks& ErrorReporter::hooks() {
  static Hooks h{{}, &_firstWindowSize, {}, {}, &_defaultVersion};
  return h;
}

QString ErrorReporter::scrub(const QString& text) {
  static const QRegularExpression bearer(QStringLiteral(R"(\b[Bb][Ee][Aa][Rr][Ee][Rr]\s+[A-Za-z0-9._~+/=-]+)"));
  static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)"));
  static const QRegularExpression tokenField(QStringLiteral(
      R"(\b(access_token|id_token|refresh_token|idToken|refreshToken|accessToken)(["']?\s*[:=]\s*["']?)[^"'&\s,;}]+)"));
  static const QRegularExpression email(QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"));
  QString out = text;
  out.replace(bearer, QStringLiteral("Bearer <token>"));
  out.replace(jwt, QStringLiteral("<token>"));
  out.replace(tokenField, QStringLiteral("\\1\\2<token>"));
  out.replace(email, QStringLiteral("<email>"));
  return out;
}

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

QString ErrorReporter::keyFor(const QString& feature, const QString& message) {
  return feature + "|" + plainMessage(scrub(message)).left(kKeyChars);
}

std::optional<QString> ErrorReporter::_burstStartedBy(const QString& masked, const QDateTime& now) {
  auto& s = _state();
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
    return out;
  }
  try {
    if (h.panelState)
      if (const auto panel = h.panelState()) out["panel"] = panel->toStdString();
  } catch (...) {
  }
  return out;
}

void ErrorReporter::report(const QString& error, const std::optional<QString>& stack, const QString& feature,
                           const std::optional<QString>& context) {
  if (_inReport) return;  // an error raised while reporting is not reported again
  _inReport = true;
  try {
    auto& s = _state();
    const QString message = scrub(error);
    const QString masked = plainMessage(message);
    const QString key = feature + "|" + masked.left(kKeyChars);
    const QDateTime now = Clock::instance().now();
    const auto after = _burstStartedBy(masked, now);

    const auto last = s.lastSent.constFind(key);
    const bool due = last == s.lastSent.constEnd() || last->secsTo(now) >= kRepeatSeconds;
    if (due && s.accepted < kMaxPerRun) {
      s.lastSent.insert(key, now);
      ++s.accepted;
      if (const auto& count = hooks().countStat) {
        count(QStringLiteral("errors"));
        count(QStringLiteral("error_") + feature);
      }
      Json record = Json::object();
      record["errorMessage"] = clip(message, 1000).toStdString();
      record["feature"] = clip(feature, 80).toStdString();
      if (stack) record["stack"] = clip(scrub(*stack), 2000).toStdString();
      if (context) record["context"] = clip(scrub(*context), 1500).toStdString();
      record["platform"] = "windows";
      const Json place = where();
      for (auto it = place.begin(); it != place.end(); ++it) record[it.key()] = it.value();
      if (after) record["after"] = clip(*after, 300).toStdString();

      if (FirebaseReady::isReady()) {
        _send(std::move(record));
      } else if (static_cast<int>(s.queue.size()) < kQueueLimit) {
        s.queue.push_back(std::move(record));
      }
    }
  } catch (...) {
  }
  _inReport = false;
}

QCoro::Task<void> ErrorReporter::_send(Json record) {
  try {
    const auto user = FirebaseReady::currentUser();
    if (!user) co_return;
    auto& s = _state();
    if (!s.appVersion) {
      QString v;
      try {
        v = hooks().appVersion ? hooks().appVersion() : QString();
      } catch (...) {
      }
      s.appVersion = v.isEmpty() ? QStringLiteral("unknown") : v;
    }
    record["appVersion"] = s.appVersion->toStdString();
    record["userId"] = user->uid.toStdString();
    record["timestamp"] = DocumentStore::serverTimestamp();
    DocumentStore* store = DocumentStore::registered();
    if (!store) throw DocumentStoreError(QStringLiteral("unavailable"), QStringLiteral("no cloud document store"));
    auto add = store->addDocument(QStringLiteral("app_errors"), record);
    co_await add;
  } catch (...) {
    qDebug().noquote() << "Error report not sent: " + errorText(std::current_exception());
  }
}

QCoro::Task<void> ErrorReporter::flushPending() {
  auto queued = std::move(_state().queue);
  _state().queue.clear();
  for (auto& record : queued) {
    auto send = _send(std::move(record));
    co_await send;
  }
}

int ErrorReporter::queuedCount() { return static_cast<int>(_state().queue.size()); }

void ErrorReporter::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  _previousHandler = qInstallMessageHandler(&_messageHandler);
  _previousTerminate = std::set_terminate(&_terminateHandler);
}

void ErrorReporter::resetForTesting() { _state() = ReporterState{}; }
