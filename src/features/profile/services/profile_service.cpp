#include "features/profile/services/profile_service.h"

#include "core/config/app_http.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/preferences.h"
#include "core/platform/url_launcher.h"
#include "core/runtime/off_thread.h"
#include "core/cloud/cloud_start.h"
#include "core/cloud/cloud_user_streams.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/checked_image.h"
#include "core/utils/error_text.h"
#include "core/utils/json.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QImageWriter>

namespace {

// A reader over `bytes` that has checked the format and the size without decoding (the
// core's guard, with the avatar's limits and its own failure type).
struct CheckedReader {
  std::unique_ptr<CheckedImageReader> checked;
  QImageReader& reader;
  QSize size;
  explicit CheckedReader(const QByteArray& bytes)
      : checked(open(bytes)), reader(checked->reader()), size(checked->size()) {}
  static std::unique_ptr<CheckedImageReader> open(const QByteArray& bytes) {
    try {
      return std::make_unique<CheckedImageReader>(
          bytes,
          ImageLimits{ProfileService::kMaxFileBytes, ProfileService::kMaxPixels, ProfileService::kMaxAllocationMb});
    } catch (const ImageRejected& e) {
      throw PhotoRejected(e.what());
    }
  }
};

}  // namespace

ProfileService& ProfileService::instance() {
  static ProfileService* s = new ProfileService;
  return *s;
}

ProfileService::ProfileService() {
  CloudUserStreams::userChanges(this, [this](const std::optional<CloudUser>& u) { onUser(u); });
}

void ProfileService::resetForTesting() {
  ++generation_;
  uid_.reset();
  displayName_.reset();
  photoUrl_.reset();
  photo_.reset();
}

std::optional<QString> ProfileService::greetingName() const {
  if (!displayName_) return std::nullopt;
  const QString t = displayName_->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t.section(QLatin1Char(' '), 0, 0);
}

void ProfileService::onUser(const std::optional<CloudUser>& user) {
  const std::optional<QString> uid = user ? std::optional<QString>(user->uid) : std::nullopt;
  displayName_ = user && !user->displayName.isEmpty() ? std::optional<QString>(user->displayName) : std::nullopt;
  photoUrl_ = user && !user->photoUrl.isEmpty() ? std::optional<QString>(user->photoUrl) : std::nullopt;
  if (uid == uid_) {
    notifyChanged();  // the same account keeps its photo
    return;
  }
  uid_ = uid;
  photo_.reset();
  const quint64 generation = ++generation_;
  notifyChanged();
  if (!uid) return;
  try {
    if (const auto cached = Preferences::instance().getString(cacheKey(*uid)); cached && uid_ == uid) {
      photo_ = QByteArray::fromBase64(cached->toLatin1());
      notifyChanged();
    }
  } catch (...) {
  }
  startDetached(loadPhoto(*uid, generation), QStringLiteral("Profile"));
}

QCoro::Task<void> ProfileService::loadPhoto(QString uid, quint64 generation) {
  DocumentStore* store = DocumentStore::registered();
  if (!store) co_return;
  try {
    auto read = store->getDocument(QStringLiteral("users/%1/profile/avatar").arg(uid));
    const std::optional<Json> doc = co_await read;
    if (generation != generation_ || uid_ != uid) co_return;  // another account meanwhile
    std::optional<QByteArray> bytes;
    if (doc && doc->is_object() && doc->contains("data") && (*doc)["data"].is_string())
      bytes = QByteArray::fromBase64(QByteArray::fromStdString((*doc)["data"].get<std::string>()));
    photo_ = bytes;
    if (bytes) Preferences::instance().setString(cacheKey(uid), QString::fromLatin1(bytes->toBase64()));
    else Preferences::instance().remove(cacheKey(uid));
    notifyChanged();
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Profile photo not loaded: ") + currentErrorText();
  }
}

QCoro::Task<void> ProfileService::save(QString name, std::optional<QByteArray> newPhoto, bool removePhoto) {
  co_await FirebaseReady::future();
  CloudSession* session = PluginRegistry::instance().get<CloudSession>();
  CloudAuth* auth = PluginRegistry::instance().get<CloudAuth>();
  const std::optional<CloudUser> user = session ? session->currentUser() : std::nullopt;
  if (!user || !auth) throw std::logic_error("Not signed in");
  const QString uid = user->uid;
  const QString trimmed = name.trimmed().left(kMaxName);
  if (trimmed != user->displayName) {
    auto update = auth->updateProfile(trimmed, std::nullopt);
    co_await update;
    displayName_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  }
  DocumentStore* store = DocumentStore::registered();
  if (newPhoto) {
    auto shrink = shrinkPhoto(*newPhoto);
    const QByteArray small = co_await shrink;
    const QString text = QString::fromLatin1(small.toBase64());
    if (!store) throw std::runtime_error("no document store");
    WriteBatch batch;
    batch.set(QStringLiteral("users/") + uid, Json{{"profileUpdatedAt", DocumentStore::serverTimestamp()}}, true);
    batch.set(QStringLiteral("users/%1/profile/avatar").arg(uid),
              Json{{"data", text.toStdString()}, {"updatedAt", DocumentStore::serverTimestamp()}});
    auto commit = store->commit(std::move(batch));
    co_await commit;
    if (uid_ == uid) photo_ = small;
    Preferences::instance().setString(cacheKey(uid), text);
  } else if (removePhoto) {
    if (!store) throw std::runtime_error("no document store");
    auto remove = store->deleteDocument(QStringLiteral("users/%1/profile/avatar").arg(uid));
    co_await remove;
    if (uid_ == uid) photo_.reset();
    Preferences::instance().remove(cacheKey(uid));
  }
  notifyChanged();
}

QByteArray ProfileService::shrinkPhotoNow(const QByteArray& bytes) {
  CheckedReader checked(bytes);
  const QSize natural = checked.size;
  if (natural.width() <= kSide && natural.height() <= kSide && bytes.size() < kKeepBelow) {
    // Decoded once to be sure it is a picture at all, then kept byte for byte.
    if (checked.reader.read().isNull()) throw PhotoRejected("the picture cannot be decoded");
    return bytes;
  }
  const QSize target = natural.width() >= natural.height()
                           ? QSize(kSide, std::max(1, qRound(double(natural.height()) * kSide / natural.width())))
                           : QSize(std::max(1, qRound(double(natural.width()) * kSide / natural.height())), kSide);
  checked.reader.setScaledSize(target);
  const QImage image = checked.reader.read();
  if (image.isNull()) throw PhotoRejected("the picture cannot be decoded");
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) throw PhotoRejected("the picture cannot be written as PNG");
  return png;
}

QCoro::Task<QByteArray> ProfileService::shrinkPhoto(QByteArray bytes) {
  auto work = offThread([bytes] { return shrinkPhotoNow(bytes); });
  co_return co_await work;
}

QImage ProfileService::decodeSafely(const QByteArray& bytes) {
  try {
    CheckedReader checked(bytes);
    if (checked.size.width() > 4 * kSide || checked.size.height() > 4 * kSide)
      checked.reader.setScaledSize(checked.size.scaled(QSize(4 * kSide, 4 * kSide), Qt::KeepAspectRatio));
    return checked.reader.read();
  } catch (...) {
    return {};
  }
}

bool ProfileService::mayFetch(const QUrl& url) {
  if (!url.isValid() || url.scheme() == QStringLiteral("mailto")) return false;
  return UrlLauncher::allows(url, CloudStart::options().emulators.has_value());
}

QCoro::Task<QImage> ProfileService::fetchPhoto(QUrl url) {
  if (!mayFetch(url)) co_return QImage();
  try {
    AppHttpRequest request;
    request.url = url;
    request.timeout = kDownloadTime;
    request.maxBytes = kMaxDownloadBytes;
    auto get = AppHttp::send(request);
    const AppHttpAnswer answer = co_await get;
    if (!answer.ok()) co_return QImage();
    const QByteArray body = answer.body;
    auto decode = offThread([body] { return decodeSafely(body); });
    co_return co_await decode;
  } catch (...) {
    qDebug().noquote() << QStringLiteral("Profile photo not loaded: ") + currentErrorText();
    co_return QImage();
  }
}
