#pragma once

#include "core/config/package_info.h"
#include "core/utils/json_fwd.h"
#include "core/widgets/dialogs.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The release record "app_config"/"release" that staff edit in the admin console.
struct ReleaseInfo {
  QString latestVersion = QStringLiteral("0.0.0");
  QString minimumVersion = QStringLiteral("0.0.0");
  QString message;
  std::optional<QString> iosStoreUrl;  // read, not used on this platform
  static ReleaseInfo fromMap(const Json& data);
  bool operator==(const ReleaseInfo&) const = default;
};

// Tells the user when a newer build for this system is published (a 30-second snack bar
// whose action opens the download page, at most once in 3 hours per version) and stops the
// user with a dialog that cannot be dismissed when the installed version is below the
// record's minimum. Each system has its release file on the web site: Windows reads
// "/downloads/windows.json", Linux "/downloads/linux.json". It is fetched over https only,
// within 15 seconds and 64 KiB; a "version" that is not dotted numbers of at most 32
// characters is never announced. A build without a web address checks nothing and says
// nothing of it. Never throws to its callers; failures go to the debug console.
class AppUpdateService {
 public:
  static constexpr std::chrono::seconds kCheckEvery{10800};
  static constexpr std::chrono::seconds kAnnounceAgainAfter{10800};
  static constexpr std::chrono::seconds kFetchTimeout{15};
  static constexpr qint64 kMaxReleaseFile = 64 * 1024;
  static constexpr std::chrono::seconds kSnackBarTime{30};
  static constexpr int kContextTries = 30;
#ifdef Q_OS_WIN
  static inline const QString kReleaseFilePath = QStringLiteral("/downloads/windows.json");
#else
  static inline const QString kReleaseFilePath = QStringLiteral("/downloads/linux.json");
#endif
  static inline const QString kDownloadPath = QStringLiteral("/download.html");

  // The view the dialogs and snack bars hang on (the main navigator), asked anew each time.
  using ContextSource = std::function<QWidget*()>;
  // Only the first call has an effect.
  static QCoro::Task<void> start(ContextSource context);

  // -1, 0 or 1 over the first three dotted numbers before any "+"; a piece that is not
  // a whole number counts as 0.
  static int compareVersions(const QString& a, const QString& b);
  // Whether this system's release file names a newer build than the one installed.
  static bool isNewerWindowsRelease(const Json& file, const QString& installedBuild, const QString& installedVersion);
  // Dotted whole numbers ("1.2.10"), at most 32 characters.
  static bool isPlainVersion(const QString& version);

  // One fetch and announcement; what the timer, the resume and a new record run.
  static QCoro::Task<void> checkRelease();
  // The app came back to the foreground.
  static void onLifecycle(Qt::ApplicationState state);

  static const std::optional<ReleaseInfo>& release();
  static bool isPromptOpen();
  static const std::optional<QDateTime>& announcedAt();
  static void resetForTesting();
};

// "Update required": the release message and the notice that this version is no longer
// supported, with one "Update" button that opens the download page and leaves the
// dialog open. It cannot be dismissed.
class UpdateRequiredDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  UpdateRequiredDialog(QString message, std::function<void()> onUpdate);

 private:
  void retranslate();  // once: follows the view's language from then on
  QString message_;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QPushButton* update_ = nullptr;
};

// The store update check of platforms with an app store; nothing on this one.
class PlayStoreUpdateService {
 public:
  static PlayStoreUpdateService& instance();
  QCoro::Task<void> checkOnHome(QWidget* context);
};
