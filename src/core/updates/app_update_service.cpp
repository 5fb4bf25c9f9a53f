/*
 * Looks for a newer release and tells the user, either with a dialog that stays open or with a
 * passing bar. start() reads the installed version, listens to the release record in the document
 * store, and runs checkRelease() at once, on a repeating timer and whenever the application
 * becomes active again. checkRelease() fetches the release file from the web site; if that offers
 * something newer, the record's minimum version decides between dialog and bar. Everything is
 * shared through the one UpdateState behind st(), which can change during any co_await, so code
 * that resumes compares the generation before relying on it.
 */
#include "core/updates/app_update_service.h"

#include "core/config/app_http.h"
#include "core/config/app_settings.h"
#include "core/config/external_links.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/retranslate.h"
#include "core/platform/document_store.h"
#include "core/runtime/clock.h"
#include "core/runtime/delay.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "l10n/account_help_texts.h"
#include "l10n/update_check_texts.h"
#include "core/widgets/pixel_font.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {

const QString kFeature = QStringLiteral("Update check");

struct UpdateState {
  AppUpdateService::ContextSource context;
  std::optional<PackageInfo> package;
  std::optional<ReleaseInfo> release;
  bool started = false;
  bool promptOpen = false;
  // Works together with announcedAt: the same version stays quiet until kAnnounceAgainAfter has
  // passed. Clearing announcedAt alone lets it be announced again.
  QString lastAnnounced;
  std::optional<QDateTime> announcedAt;
  // Context object for the document listener and, when it exists, for the application state
  // connection, which Qt drops once this object is destroyed.
  std::unique_ptr<QObject> listenerContext;
  quint64 timer = 0;
  // Starts as active, so an active signal during startup is not taken for a return to the
  // application.
  Qt::ApplicationState lastState = Qt::ApplicationActive;
  quint64 generation = 0;  // a reset for tests leaves older work inert
};
UpdateState& st() {
  static UpdateState s;
  return s;
}

// The text form of a member, as the release file's readers have always compared it.
QString updateTextForm(const Json* v) {
  // A number 12 and a string "12" both give "12". A missing member gives "null", which
  // wholeNumber() then rejects.
  if (!v) return QStringLiteral("null");
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  return QString::fromStdString(v->dump());
}

// The whole text has to be a decimal integer in range; "", "12a" or an overflowing number gives
// none.
std::optional<long long> wholeNumber(const QString& text) {
  bool ok = false;
  const long long n = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

// The build part after '+' is dropped and a piece that is not a number counts as 0: "1.4.2+37"
// gives 1, 4, 2 and "1.x.3" gives 1, 0, 3.
QList<long long> pieces(const QString& version) {
  const QString core = version.section(u'+', 0, 0);
  QList<long long> out;
  for (const QString& p : core.split(u'.')) out << wholeNumber(p).value_or(0);
  return out;
}

// False until both the release record and the installed version are known, so a missing record
// cannot force an update.
bool belowRecord(const QString& Of) {
  const UpdateState& s = st();
  if (!s.release || !s.package) return false;
  return AppUpdateService::compareVersions(s.package->version, Of) < 0;
}
bool belowLatest() { return st().release && belowRecord(st().release->latestVersion); }
bool belowMinimum() { return st().release && belowRecord(st().release->minimumVersion); }

void openDownload() {
  const QUrl page = AppSettings::current().onWebSite(AppUpdateService::kDownloadPath);
  ExternalLinks::open(page);
}

// The navigator's view: up to 30 tries a second apart.
QCoro::Task<QPointer<QWidget>> waitForContext() {
  for (int i = 0; i < AppUpdateService::kContextTries; ++i) {
    // The source is asked again on each try, since it may have no widget yet. The QPointer turns
    // null if the widget is destroyed before the caller uses it.
    QWidget* w = st().context ? st().context() : nullptr;
    if (w) co_return QPointer<QWidget>(w);
    co_await delay(std::chrono::seconds(1));
  }
  co_return QPointer<QWidget>();
}

QCoro::Task<void> prompt() {
  auto find = waitForContext();
  QPointer<QWidget> context = co_await find;
  // The flag is tested after the wait because another check may have opened the dialog meanwhile.
  // Nothing suspends between this test and setting the flag, so two prompts cannot both pass.
  if (!context || st().promptOpen) co_return;
  st().promptOpen = true;
  const quint64 gen = st().generation;
  const QString message = st().release && !st().release->message.isEmpty() ? st().release->message : QString();
  auto shown = showDialog<UpdateRequiredDialog>(context.data(), message, std::function<void()>(&openDownload));
  co_await shown;
  // After a reset the flag belongs to newer work and must not be cleared from here.
  if (gen == st().generation) st().promptOpen = false;
}

void check() {
  // The record only triggers a check. Whether anything is shown still depends on the release file
  // that checkRelease() fetches.
  if (st().package && belowLatest()) startDetached(AppUpdateService::checkRelease(), kFeature);
}

QUrl releaseFileUrl() {
  QUrl url = AppSettings::current().onWebSite(AppUpdateService::kReleaseFilePath);
  // An empty address goes back untouched: with a query added it would no longer be empty, and
  // checkRelease() relies on isEmpty() to stop quietly.
  if (url.isEmpty()) return url;
  // A fresh query each time, so that no cache answers.
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("t"), QString::number(Clock::instance().now().toMSecsSinceEpoch()));
  url.setQuery(q);
  return url;
}

}  // namespace

// ---- release record and versions ----

ReleaseInfo ReleaseInfo::fromMap(const Json& data) {
  ReleaseInfo r;
  // With "0.0.0" as the default, a record without a version never ranks above an ordinary
  // installed one, so it triggers nothing.
  r.latestVersion = json::text(data, "latestVersion").value_or(QStringLiteral("0.0.0"));
  r.minimumVersion = json::text(data, "minimumVersion").value_or(QStringLiteral("0.0.0"));
  r.message = json::text(data, "message").value_or(QString());
  r.iosStoreUrl = json::text(data, "iosStoreUrl");
  return r;
}

// Compares the first three pieces as numbers, with missing ones as 0. So 1.10 is above 1.9, "1.4"
// equals "1.4.0", and a fourth piece makes no difference.
int AppUpdateService::compareVersions(const QString& a, const QString& b) {
  const QList<long long> pa = pieces(a), pb = pieces(b);
  for (int i = 0; i < 3; ++i) {
    const long long x = i < pa.size() ? pa[i] : 0;
    const long long y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Accepts groups of digits joined by single dots, at most 32 characters: "1.4.2" passes, "v1.4",
// "1..2" and "1.4.2+3" do not.
bool AppUpdateService::isPlainVersion(const QString& version) {
  static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
  return !version.isEmpty() && version.size() <= 32 && re.match(version).hasMatch();
}

bool AppUpdateService::isNewerWindowsRelease(const Json& file, const QString& installedBuild,
                                             const QString& installedVersion) {
  if (!file.is_object()) return false;
  const Json* v = json::find(file, "version");
  if (!v || !v->is_string()) return false;
  const QString version = QString::fromStdString(v->get<std::string>());
  if (!isPlainVersion(version)) return false;
  const int c = compareVersions(version, installedVersion);
  if (c != 0) return c > 0;
  // Build numbers matter only when the versions are equal: 1.4.2 build 12 is newer than 1.4.2
  // build 11. If either build is not a whole number, the file does not count as newer.
  const auto fileBuild = wholeNumber(updateTextForm(json::find(file, "build_number")));
  const auto ownBuild = wholeNumber(installedBuild);
  return fileBuild && ownBuild && *fileBuild > *ownBuild;
}

// ---- the service ----

QCoro::Task<void> AppUpdateService::start(ContextSource context) {
  UpdateState& s = st();
  if (s.started) co_return;
  // Set before the version is read, so a second call does nothing even when that read failed. In
  // that case no listener, timer or state connection is set up.
  s.started = true;
  s.context = std::move(context);
  try {
    s.package = PackageInfo::read();
  } catch (...) {
    qWarning().noquote() << "Update check disabled, version unknown:" << currentErrorText();
    co_return;
  }
  // Without a store there is no release record, so belowMinimum() stays false and a newer release
  // is announced with the bar only.
  if (DocumentStore* store = DocumentStore::registered()) {
    s.listenerContext = std::make_unique<QObject>();
    store->listenDocument(
        QStringLiteral("app_config/release"), s.listenerContext.get(),
        [](const DocumentSnapshot& snap) {
          // A snapshot without data leaves the last known record in force.
          if (!snap.data) return;
          st().release = ReleaseInfo::fromMap(*snap.data);
          check();
        },
        [](const DocumentStoreError& e) { qWarning().noquote() << "Release info:" << e.what(); });
  }
  startDetached(checkRelease(), kFeature);
  s.timer = Timers::instance().repeating(kCheckEvery, [] { startDetached(checkRelease(), kFeature); });
  // Uses listenerContext when there is one, so a reset also ends this connection; otherwise it
  // lasts as long as the application object.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::applicationStateChanged, s.listenerContext ? s.listenerContext.get() : app,
                     [](Qt::ApplicationState state) { onLifecycle(state); });
}

void AppUpdateService::onLifecycle(Qt::ApplicationState state) {
  // Must be worked out before lastState is overwritten. Inactive to active counts as a return,
  // active to active does not.
  const bool resumed = state == Qt::ApplicationActive && st().lastState != Qt::ApplicationActive;
  st().lastState = state;
  if (resumed && st().started && st().package) startDetached(checkRelease(), kFeature);
}

QCoro::Task<void> AppUpdateService::checkRelease() {
  if (!st().package) co_return;
  const quint64 gen = st().generation;
  try {
    AppHttpRequest request;
    request.url = releaseFileUrl();
    // A build without the product's web site has no release file to read: nothing is wrong.
    if (request.url.isEmpty()) co_return;
    request.timeout = kFetchTimeout;
    request.maxBytes = kMaxReleaseFile;
    auto fetch = AppHttp::send(std::move(request));
    const AppHttpAnswer answer = co_await fetch;
    // A reset during the fetch empties the package, so the generation test has to come before the
    // package is dereferenced below. Any status other than 200 ends the check without a log line.
    if (gen != st().generation || answer.status != 200) co_return;
    const auto file = json::parse(std::string_view(answer.body.constData(), answer.body.size()));
    // Thrown only to reach the catch block below, which logs it; the next check starts afresh.
    if (!file || !file->is_object()) throw std::runtime_error("the release file is not a JSON object");
    const PackageInfo installed = *st().package;
    if (!isNewerWindowsRelease(*file, installed.buildNumber, installed.version)) co_return;
    // Reached only when the release file offers something newer than the installed build, so a
    // raised minimum alone does not open the dialog. The dialog replaces the bar.
    if (belowMinimum()) {
      auto required = prompt();
      co_await required;
      co_return;
    }
    // Reading the member as a string cannot throw here, because isNewerWindowsRelease() has
    // already required a string.
    const QString version = QString::fromStdString((*file)["version"].get<std::string>());
    const QDateTime now = Clock::instance().now();
    UpdateState& s = st();
    // A different version is announced at once; only a repeat of the last one has to wait.
    if (version == s.lastAnnounced && s.announcedAt && s.announcedAt->secsTo(now) < kAnnounceAgainAfter.count())
      co_return;
    auto find = waitForContext();
    QPointer<QWidget> context = co_await find;
    if (!context || gen != st().generation) co_return;
    // Counted as announced before the messenger is looked for.
    st().lastAnnounced = version;
    st().announcedAt = now;
    SnackBarMessenger* messenger = AppFeedback::messengerFor(context);
    if (!messenger) co_return;
    messenger->hideCurrent();
    const AppLocalizations& l = AppStrings::current();
#ifdef Q_OS_WIN
    const QString available = accountHelpTexts(l).windowsUpdateAvailable(version);
#else
    const QString available = accountHelpTexts(l).linuxUpdateAvailable(version);
#endif
    SnackBarSpec bar =
        AppFeedback::actionBar(available, kSnackBarTime, accountHelpTexts(l).updateAction(), &openDownload);
    // Version and generation are captured by value because the bar outlives this coroutine. Other
    // reasons for closing keep announcedAt, so the waiting time holds.
    bar.onClosed = [version, gen](SnackBarClosedReason why) {
      // Hidden or removed by the app, not seen through: the next check may announce it again.
      if (gen != st().generation) return;
      // The version comparison keeps the bar of an older release from clearing the time of a newer
      // announcement.
      if ((why == SnackBarClosedReason::hide || why == SnackBarClosedReason::remove) && st().lastAnnounced == version)
        st().announcedAt.reset();
    };
    messenger->show(std::move(bar));
  } catch (...) {
#ifdef Q_OS_WIN
    qWarning().noquote() << "Windows update check failed:" << currentErrorText();
#else
    qWarning().noquote() << "Linux update check failed:" << currentErrorText();
#endif
  }
}

// The references returned here and by announcedAt() point into the shared state, so their contents
// change with later updates or a reset.
const std::optional<ReleaseInfo>& AppUpdateService::release() { return st().release; }
bool AppUpdateService::isPromptOpen() { return st().promptOpen; }
const std::optional<QDateTime>& AppUpdateService::announcedAt() { return st().announcedAt; }

void AppUpdateService::resetForTesting() {
  UpdateState& s = st();
  // The timer has to be cancelled while its id is still known; the assignment below wipes it.
  if (s.timer) Timers::instance().cancel(s.timer);
  const quint64 gen = s.generation + 1;
  s = UpdateState{};
  // The count must go on rising. Starting again from 0 would let work begun in the first
  // generation pass its checks after the reset.
  s.generation = gen;
}

// ---- the dialog ----

UpdateRequiredDialog::UpdateRequiredDialog(QString message, std::function<void()> onUpdate)
    : message_(std::move(message)) {
  setObjectName(QStringLiteral("updateRequiredDialog"));
  setDismissible(false);
  setMaxBodyWidth(440);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 24, 24, 20);
  v->setSpacing(16);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("updateRequiredTitle"));
  setPixelFont(title_, 22, QFont::DemiBold);
  title_->setWordWrap(true);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("updateRequiredText"));
  text_->setWordWrap(true);
  // The message can come from the release record, so any markup in it is shown as typed.
  text_->setTextFormat(Qt::PlainText);
  setPixelFont(text_, 15);
  update_ = new QPushButton(this);
  update_->setObjectName(QStringLiteral("updateRequiredUpdate"));
  update_->setDefault(true);
  update_->setMinimumHeight(44);
  update_->setMinimumWidth(120);
  connect(update_, &QPushButton::clicked, this, [onUpdate = std::move(onUpdate)] {
    if (onUpdate) onUpdate();  // the dialog stays
  });
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(update_);
  v->addWidget(title_);
  v->addWidget(text_);
  v->addLayout(row);
  // Has to come last, as it writes to the labels and the button created above.
  retranslate();
}

void UpdateRequiredDialog::retranslate() {
  l10n::retranslate(this, [this](const AppLocalizations& l) {
    title_->setText(updateCheckTexts(l).updateRequiredTitle());
    // The fallback is chosen here rather than in the constructor, so it comes from the same
    // strings as the other texts. A message from the record is shown as it is, in whatever
    // language it was written.
    const QString message = message_.isEmpty() ? updateCheckTexts(l).updateRequiredMessage() : message_;
    text_->setText(message + QStringLiteral("\n\n") + updateCheckTexts(l).updateRequiredNotice());
    update_->setText(accountHelpTexts(l).updateAction());
  });
}

PlayStoreUpdateService& PlayStoreUpdateService::instance() {
  static PlayStoreUpdateService s;
  return s;
}

// Finishes at once without using the widget or showing anything.
QCoro::Task<void> PlayStoreUpdateService::checkOnHome(QWidget*) { co_return; }
