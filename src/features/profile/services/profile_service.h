#pragma once

#include "core/platform/cloud_session.h"
#include "core/runtime/change_notifier.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A picture the profile refuses: not one of the accepted formats, unreadable, or larger
// than the limits below.
class PhotoRejected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The signed-in user's display name and small round photo. Follows the signed-in account,
// keeps the photo in memory, caches it under "profile_avatar_<uid>" and mirrors it in
// "users/<uid>/profile/avatar". A guest has no profile.
class ProfileService : public ChangeNotifier {
  Q_OBJECT
 public:
  static constexpr int kSide = 256;                // the stored photo's longer side
  static constexpr qsizetype kKeepBelow = 204800;  // a small picture below this is kept as it is
  // What a picked or downloaded picture may be at most, before it is decoded.
  static constexpr qsizetype kMaxFileBytes = 20 * 1024 * 1024;
  static constexpr qint64 kMaxPixels = 50'000'000;
  static constexpr int kMaxAllocationMb = 256;
  static constexpr qsizetype kMaxDownloadBytes = 5 * 1024 * 1024;
  static constexpr std::chrono::seconds kDownloadTime{15};
  static constexpr int kMaxName = 40;

  static ProfileService& instance();

  const std::optional<QString>& accountId() const { return uid_; }
  const std::optional<QString>& displayName() const { return displayName_; }
  const std::optional<QString>& photoAddress() const { return photoUrl_; }
  const std::optional<QByteArray>& photo() const { return photo_; }
  // The first word of the trimmed display name; none when there is no name.
  std::optional<QString> greetingName() const;

  // Changes the account's name and photo; throws when nobody is signed in, when the
  // picture is refused, or when a write fails.
  QCoro::Task<void> save(QString name, std::optional<QByteArray> photo, bool removePhoto);

  // The bytes to store: a picture already within 256 × 256 and under 200 KiB as it is,
  // else redrawn as PNG at 256 on its longer side. Runs off the UI thread. Only PNG, JPEG,
  // WebP, GIF and BMP are read, their size is read before they are decoded, and pictures
  // over kMaxFileBytes or kMaxPixels are refused (PhotoRejected).
  static QCoro::Task<QByteArray> shrinkPhoto(QByteArray bytes);
  static QByteArray shrinkPhotoNow(const QByteArray& bytes);  // the same on the calling thread
  // Decodes a picture under the same rules (for showing it); a null image when refused.
  static QImage decodeSafely(const QByteArray& bytes);
  // The account's photo address may be fetched: https only (plain http to loopback in
  // emulator mode); never file: or any other scheme.
  static bool mayFetch(const QUrl& url);
  // Fetches and decodes the photo address within the limits; a null image on any failure.
  static QCoro::Task<QImage> fetchPhoto(QUrl url);

  static QString cacheKey(const QString& uid) { return QStringLiteral("profile_avatar_") + uid; }
  void resetForTesting();
  void onUser(const std::optional<CloudUser>& user);

 private:
  ProfileService();
  QCoro::Task<void> loadPhoto(QString uid, quint64 generation);
  std::optional<QString> uid_;
  std::optional<QString> displayName_;
  std::optional<QString> photoUrl_;
  std::optional<QByteArray> photo_;
  quint64 generation_ = 0;
};
