#include "features/files/services/zephyl_service.h"

#include "core/runtime/clock.h"
#include "core/runtime/off_thread.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "features/files/services/brain_classify.h"
#include "features/files/services/brain_text.h"
#include "features/files/services/folder_paths.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace {

const char* const kSignIn = "Sign in to use Zephyl.";

void log(const QString& line) { qDebug().noquote() << line; }

int& idCounter() {
  static int counter = 0;
  return counter;
}

ZephylService*& override() {
  static ZephylService* s = nullptr;
  return s;
}

// The pairing key: folder, lower-cased name and size.
struct PairKey {
  QString folder;
  QString name;
  qint64 size;
  bool operator==(const PairKey&) const = default;
};
size_t qHash(const PairKey& k, size_t seed = 0) { return qHashMulti(seed, k.folder, k.name, k.size); }

qint64 sortTime(const BrainFile& f) { return brainTimeKey(f.date()); }

void newestFirst(QList<BrainFile>& files) {
  std::vector<std::pair<qint64, int>> order;
  order.reserve(static_cast<size_t>(files.size()));
  for (int i = 0; i < files.size(); ++i) order.emplace_back(sortTime(files[i]), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<BrainFile> out;
  out.reserve(files.size());
  for (const auto& [t, i] : order) out.append(std::move(files[i]));
  files = std::move(out);
}

// ---- search

struct Query {
  QStringList words;
  std::vector<QByteArray> utf8;
};

Query queryOf(const QString& text) {
  static const QRegularExpression split(QStringLiteral("[^\\p{L}\\p{N}./\"-]+"),
                                        QRegularExpression::UseUnicodePropertiesOption);
  Query q;
  QSet<QString> seen;
  for (const QString& piece : text.toLower().split(split, Qt::SkipEmptyParts)) {
    if (piece.size() < 2 || seen.contains(piece)) continue;
    seen.insert(piece);
    q.words.append(piece);
    q.utf8.push_back(piece.toUtf8());
    if (q.words.size() == ZephylService::kMaxQueryWords) break;
  }
  return q;
}

qsizetype findBytes(const QByteArray& hay, const QByteArray& needle, qsizetype from) {
  if (from >= hay.size()) return -1;
  const void* at = ::memmem(hay.constData() + from, static_cast<size_t>(hay.size() - from), needle.constData(),
                            static_cast<size_t>(needle.size()));
  return at ? static_cast<const char*>(at) - hay.constData() : -1;
}

struct Scored {
  double score = 0;
  qsizetype firstByte = -1;  // in the folded text
};

Scored scoreOf(const Query& q, const QString& lowerName, const QByteArray* folded) {
  double sum = 0;
  qsizetype first = -1;
  for (size_t i = 0; i < q.utf8.size(); ++i) {
    if (lowerName.contains(q.words[static_cast<int>(i)])) sum += 3;
    if (!folded) continue;
    const QByteArray& w = q.utf8[i];
    const qsizetype at = findBytes(*folded, w, 0);
    if (at < 0) continue;
    int count = 1;
    for (qsizetype next = findBytes(*folded, w, at + w.size()); next >= 0 && count < 5;
         next = findBytes(*folded, w, next + w.size()))
      ++count;
    if (first < 0 || at < first) first = at;
    sum += 1 + 0.2 * count;
  }
  if (sum == 0) return {};
  return Scored{sum / static_cast<double>(q.words.size()), first};
}

QString snippetAt(const QString& text, const QByteArray& folded, qsizetype firstByte) {
  if (firstByte < 0) return QString();
  // The position in the lower-cased text, applied to the text itself.
  const qsizetype p = QString::fromUtf8(folded.left(firstByte)).size();
  const qsizetype from = std::clamp<qsizetype>(p - 120, 0, text.size());
  const qsizetype to = std::clamp<qsizetype>(p + 280, from, text.size());
  QString s = text.mid(from, to - from);
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s.trimmed();
}

}  // namespace

ZephylService::ZephylService(std::shared_ptr<IoLocalStore> device, std::shared_ptr<CloudFiles> cloud, UserId userId)
    : device_(std::move(device)),
      cloud_(cloud ? std::move(cloud) : CloudFiles::installed()),
      userId_(std::move(userId)) {
  if (!userId_) {
    userId_ = []() -> std::optional<QString> {
      const auto user = FirebaseReady::currentUser();
      if (!user || user->uid.isEmpty()) return std::nullopt;
      return user->uid;
    };
  }
}

ZephylService& ZephylService::instance() {
  if (override()) return *override();
  static ZephylService* app = new ZephylService(std::shared_ptr<IoLocalStore>(createLocalStore()));  // for the process
  return *app;
}

void ZephylService::setInstance(ZephylService* service) { override() = service; }

QString ZephylService::who() const {
  const auto id = userId_();
  if (!id) throw std::logic_error(kSignIn);
  return *id;
}

QString ZephylService::newId() {
  const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
  const int counter = idCounter();
  idCounter() = (counter + 1) % 1000;
  return QString::number(micros) + QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0'));
}

void ZephylService::resetIdsForTesting() { idCounter() = 0; }

QCoro::Task<QList<BrainFile>> ZephylService::list() {
  auto reading = listing();
  co_return (co_await reading).files;
}

QCoro::Task<BrainListing> ZephylService::listing() {
  // A screen lists the files when it opens and may be gone, with the service it used, before
  // the device's read answers: the listing holds its own stores and reads no member after
  // its first wait.
  const std::shared_ptr<IoLocalStore> store = device_;
  const std::shared_ptr<CloudFiles> files = cloud_;
  const UserId user = userId_;
  co_await FirebaseReady::unlessGuest();
  const auto id = user();
  if (!id) throw std::logic_error(kSignIn);
  auto reading = store->list(*id);
  const QList<LocalFile> device = co_await reading;
  QList<CloudFile> cloud;
  bool listed = false;
  try {
    auto listing = files->listFiles();
    cloud = co_await listing;
    listed = true;
  } catch (...) {
    log(QStringLiteral("Zephyl cloud unavailable: ") + currentErrorText());
  }
  co_return BrainListing{merge(device, cloud), listed};
}

QList<BrainFile> ZephylService::merge(const QList<LocalFile>& device, const QList<CloudFile>& cloud) {
  struct Group {
    QList<int> members;
    int next = 0;
  };
  QHash<PairKey, int> groupOf;
  std::vector<Group> groups;
  for (int i = 0; i < cloud.size(); ++i) {
    const PairKey key{cloud[i].folder, cloud[i].name.toLower(), cloud[i].size};
    auto it = groupOf.find(key);
    if (it == groupOf.end()) {
      it = groupOf.insert(key, static_cast<int>(groups.size()));
      groups.emplace_back();
    }
    groups[static_cast<size_t>(*it)].members.append(i);
  }
  QList<BrainFile> out;
  out.reserve(device.size() + cloud.size());
  for (const LocalFile& d : device) {
    BrainFile pair{d, std::nullopt};
    auto it = groupOf.constFind(PairKey{d.folder, d.name.toLower(), d.size});
    if (it != groupOf.constEnd()) {
      Group& g = groups[static_cast<size_t>(*it)];
      if (g.next < g.members.size()) pair.cloud = cloud[g.members[g.next++]];
    }
    out.append(std::move(pair));
  }
  for (const Group& g : groups)
    for (int k = g.next; k < g.members.size(); ++k) out.append(BrainFile{std::nullopt, cloud[g.members[k]]});
  newestFirst(out);
  return out;
}

QCoro::Task<BrainFile> ZephylService::add(QString name, QByteArray bytes, QString mimeType, AddOptions options) {
  co_await FirebaseReady::unlessGuest();
  const QString space = who();
  auto extracting = offThread([name, bytes] { return brainTextOf(name, bytes); });
  const QString text = co_await extracting;
  BrainFile made;
  if (options.where != BrainWhere::cloud) {
    LocalFile record;
    record.id = newId();
    record.name = name;
    record.mimeType = mimeType;
    record.size = bytes.size();
    record.savedAt = IsoStamp::now();
    record.text = text;
    record.folder = options.folder;
    record.category = options.category;
    record.madeByVessio = options.madeByVessio;
    auto storing = device_->add(space, record, bytes);
    made.local = co_await storing;
  }
  if (options.where != BrainWhere::device) {
    CloudUpload up{name, bytes, options.category, options.folder, options.madeByVessio, mimeType, options.onProgress,
                   text};
    auto uploading = cloud_->upload(up);
    made.cloud = co_await uploading;
  }
  co_return made;
}

QCoro::Task<QByteArray> ZephylService::bytesOf(BrainFile file) {
  co_await FirebaseReady::unlessGuest();
  if (file.local) {
    auto reading = device_->read(who(), file.local->id);
    const std::optional<QByteArray> bytes = co_await reading;
    if (bytes) co_return *bytes;
  }
  if (file.cloud) {
    auto downloading = cloud_->download(*file.cloud);
    co_return co_await downloading;
  }
  throw std::runtime_error((file.name() + QStringLiteral(" could not be opened.")).toStdString());
}

QCoro::Task<void> ZephylService::remove(BrainFile file) {
  co_await FirebaseReady::unlessGuest();
  if (file.local) {
    auto removing = device_->remove(who(), file.local->id);
    co_await removing;
  }
  if (file.cloud) {
    auto removing = cloud_->remove(*file.cloud);
    co_await removing;
  }
}

QCoro::Task<void> ZephylService::changeField(BrainFile file,
                                             QCoro::Task<void> (CloudFiles::*tellCloud)(CloudFile, QString),
                                             QString LocalFile::*field, QString value, bool cloudFirst) {
  const auto toCloud = [&]() -> QCoro::Task<void> {
    if (!file.cloud) co_return;
    auto telling = (cloud_.get()->*tellCloud)(*file.cloud, value);
    co_await telling;
  };
  const auto toDevice = [&]() -> QCoro::Task<void> {
    if (!file.local) co_return;
    auto changing = device_->change(who(), file.local->id, [field, value](LocalFile& f) { f.*field = value; });
    co_await changing;
  };
  auto first = cloudFirst ? toCloud() : toDevice();
  co_await first;
  auto second = cloudFirst ? toDevice() : toCloud();
  co_await second;
}

QCoro::Task<void> ZephylService::rename(BrainFile file, QString newName) {
  co_await FirebaseReady::unlessGuest();
  const QString name = newName.trimmed();
  if (name.isEmpty() || name == file.name()) co_return;
  auto changing = changeField(file, &CloudFiles::rename, &LocalFile::name, name, true);
  co_await changing;
}

QCoro::Task<void> ZephylService::moveToFolder(BrainFile file, QString folder) {
  co_await FirebaseReady::unlessGuest();
  auto changing = changeField(file, &CloudFiles::moveToFolder, &LocalFile::folder, folder, true);
  co_await changing;
}

QCoro::Task<void> ZephylService::setCategory(BrainFile file, QString key) {
  co_await FirebaseReady::unlessGuest();
  auto changing = changeField(file, &CloudFiles::setCategory, &LocalFile::category, key, false);
  co_await changing;
}

QCoro::Task<BrainFile> ZephylService::duplicate(BrainFile file, QList<BrainFile> current) {
  co_await FirebaseReady::unlessGuest();
  auto reading = bytesOf(file);
  const QByteArray bytes = co_await reading;
  QStringList taken;
  for (const BrainFile& f : current)
    if (f.folder() == file.folder()) taken.append(f.name());
  const QString name = freeName(file.name(), taken);
  AddOptions options;
  options.where = file.local && file.cloud ? BrainWhere::both : file.cloud ? BrainWhere::cloud : BrainWhere::device;
  options.folder = file.folder();
  options.category = file.chosenCategory();
  options.madeByVessio = file.madeByVessio();
  auto adding = add(name, bytes, file.mimeType(), options);
  co_return co_await adding;
}

QCoro::Task<std::optional<CloudFile>> ZephylService::copyToCloud(BrainFile file, Progress onProgress) {
  co_await FirebaseReady::unlessGuest();
  if (file.cloud || !file.local) co_return std::nullopt;
  auto reading = bytesOf(file);
  const QByteArray bytes = co_await reading;
  QString text = file.text();
  if (text.isEmpty()) {
    auto extracting = offThread([name = file.local->name, bytes] { return brainTextOf(name, bytes); });
    text = co_await extracting;
  }
  CloudUpload up{file.local->name,         bytes,
                 file.chosenCategory(),    file.local->folder,
                 file.local->madeByVessio, file.local->mimeType,
                 std::move(onProgress),    text};
  auto uploading = cloud_->upload(up);
  co_return co_await uploading;
}

QCoro::Task<int> ZephylService::uploadPending(QList<BrainFile> current,
                                              std::function<void(const BrainFile&, qint64, qint64)> onProgress) {
  co_await FirebaseReady::unlessGuest();
  int count = 0;
  for (const BrainFile& f : current) {
    if (!f.local || f.cloud) continue;
    Progress progress;
    if (onProgress) progress = [onProgress, f](qint64 sent, qint64 total) { onProgress(f, sent, total); };
    auto copying = copyToCloud(f, progress);
    co_await copying;
    ++count;
  }
  co_return count;
}

QCoro::Task<void> ZephylService::keepOnDevice(BrainFile file) {
  co_await FirebaseReady::unlessGuest();
  if (file.local || !file.cloud) co_return;
  auto reading = bytesOf(file);
  const QByteArray bytes = co_await reading;
  QString text = file.text();
  if (text.isEmpty()) {
    auto extracting = offThread([name = file.cloud->name, bytes] { return brainTextOf(name, bytes); });
    text = co_await extracting;
  }
  LocalFile record;
  record.id = newId();
  record.name = file.cloud->name;
  record.mimeType = file.cloud->mimeType;
  record.size = bytes.size();
  record.savedAt = IsoStamp::now();
  record.text = text;
  record.folder = file.cloud->folder;
  record.category = file.chosenCategory();
  record.madeByVessio = file.cloud->madeByVessio;
  auto storing = device_->add(who(), record, bytes);
  co_await storing;
}

QCoro::Task<QStringList> ZephylService::folders(QList<BrainFile> current) {
  co_await FirebaseReady::unlessGuest();
  auto reading = device_->folders(who());
  QStringList all = co_await reading;
  for (const BrainFile& f : current)
    if (!f.folder().isEmpty()) all.append(f.folder());
  try {
    auto listing = cloud_->folders();
    const QStringList cloudFolders = co_await listing;
    all.append(cloudFolders);
  } catch (...) {
    log(QStringLiteral("Zephyl cloud folders unavailable: ") + currentErrorText());
  }
  co_return withParentFolders(all);
}

QCoro::Task<QString> ZephylService::createFolder(QString path) {
  co_await FirebaseReady::unlessGuest();
  const QString space = who();
  const QString clean = cleanFolderPath(path);
  if (clean.isEmpty()) co_return QString();
  auto changing = device_->changeFolders(space, [clean](QStringList list) {
    if (!list.contains(clean)) list.append(clean);
    return list;
  });
  co_await changing;
  auto telling = cloud_->createFolder(clean);
  co_await telling;
  co_return clean;
}

QCoro::Task<bool> ZephylService::renameFolder(QString from, QString to, QList<BrainFile> current) {
  co_await FirebaseReady::unlessGuest();
  const QString target = cleanFolderPath(to);
  if (from.isEmpty() || target.isEmpty() || isInFolder(target, from)) co_return false;
  const QString space = who();
  auto telling = cloud_->renameFolder(from, target);
  co_await telling;
  auto moved = [from, target](const QString& folder) {
    if (folder == from) return target;
    return joinFolder(target, folder.mid(from.size() + 1));
  };
  for (const BrainFile& f : current) {
    if (!f.local || !isInFolder(f.local->folder, from) || f.local->folder.isEmpty()) continue;
    auto changing = device_->change(space, f.local->id, [from, moved](LocalFile& r) {
      if (!r.folder.isEmpty() && isInFolder(r.folder, from)) r.folder = moved(r.folder);
    });
    co_await changing;
  }
  auto changing = device_->changeFolders(space, [from, target, moved](QStringList list) {
    QStringList out;
    for (const QString& entry : list) {
      const QString next = !entry.isEmpty() && isInFolder(entry, from) ? moved(entry) : entry;
      if (!out.contains(next)) out.append(next);
    }
    if (!out.contains(target)) out.append(target);
    return out;
  });
  co_await changing;
  co_return true;
}

QCoro::Task<void> ZephylService::deleteFolder(QString path, QList<BrainFile> current, bool withFiles) {
  co_await FirebaseReady::unlessGuest();
  const QString space = who();
  const QString parent = parentFolder(path);
  for (const BrainFile& f : current) {
    const QString folder = f.folder();
    if (folder.isEmpty() || !isInFolder(folder, path)) continue;
    if (withFiles) {
      auto removing = remove(f);
      co_await removing;
    } else if (f.local) {
      auto changing = device_->change(space, f.local->id, [parent](LocalFile& r) { r.folder = parent; });
      co_await changing;
    }
  }
  auto changing = device_->changeFolders(space, [path](QStringList list) {
    QStringList out;
    if (path.isEmpty()) return out;
    for (const QString& entry : list)
      if (!isInFolder(entry, path)) out.append(entry);
    return out;
  });
  co_await changing;
  auto telling = cloud_->deleteFolder(path);
  co_await telling;
}

QCoro::Task<QStringList> ZephylService::myCategories(QList<BrainFile> current) {
  co_await FirebaseReady::unlessGuest();
  auto reading = device_->categories(who());
  const QStringList deviceKeys = co_await reading;
  QStringList keys;
  auto add = [&keys](const QString& k) {
    if (!keys.contains(k)) keys.append(k);
  };
  for (const QString& k : deviceKeys) add(k);
  for (const BrainFile& f : current)
    if (f.chosenCategory().startsWith(QStringLiteral("my:"))) add(f.chosenCategory());
  try {
    auto listing = cloud_->categories();
    const QStringList cloudKeys = co_await listing;
    for (const QString& k : cloudKeys) add(k);
  } catch (...) {
    log(QStringLiteral("Zephyl cloud categories unavailable: ") + currentErrorText());
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  co_return keys;
}

QCoro::Task<QString> ZephylService::createCategory(QString name) {
  co_await FirebaseReady::unlessGuest();
  const QString space = who();
  const QString key = myCategory(name);
  auto changing = device_->changeCategories(space, [key](QStringList list) {
    if (!list.contains(key)) list.append(key);
    return list;
  });
  co_await changing;
  try {
    auto telling = cloud_->createCategory(key);
    co_await telling;
  } catch (...) {
    log(QStringLiteral("Zephyl cloud category not created: ") + currentErrorText());
  }
  co_return key;
}

QCoro::Task<void> ZephylService::deleteCategory(QString key, QList<BrainFile> current) {
  co_await FirebaseReady::unlessGuest();
  const QString space = who();
  for (const BrainFile& f : current) {
    if (!f.local || f.local->category != key) continue;
    auto changing = device_->change(space, f.local->id, [key](LocalFile& r) {
      if (r.category == key) r.category.clear();
    });
    co_await changing;
  }
  auto changing = device_->changeCategories(space, [key](QStringList list) {
    list.removeAll(key);
    return list;
  });
  co_await changing;
  auto telling = cloud_->deleteCategory(key);
  co_await telling;
}

QCoro::Task<QString> ZephylService::share(std::optional<int> days, QList<BrainFile> files, QString folder,
                                          QString permission, QString scope, QString toEmail) {
  co_await FirebaseReady::unlessGuest();
  // The first file's cloud id is the one its own upload answered: a look-up by name and
  // size could find another file of the same name and size.
  QString firstId;
  for (int i = 0; i < files.size(); ++i) {
    const BrainFile& f = files[i];
    if (f.cloud) {
      if (i == 0) firstId = f.cloud->id;
      continue;
    }
    auto copying = copyToCloud(f);
    const std::optional<CloudFile> made = co_await copying;
    if (i == 0 && made) firstId = made->id;
  }
  QString fileId;
  if (scope == QLatin1String("file") && !files.isEmpty()) {
    fileId = firstId;
    if (fileId.isEmpty())
      throw std::runtime_error((files.first().name() + QStringLiteral(" is not in the cloud yet.")).toStdString());
  }
  CloudShareRequest request{days, fileId, folder, permission, scope, toEmail};
  auto creating = cloud_->createShare(request);
  co_return co_await creating;
}

QCoro::Task<QList<BrainSearchResult>> ZephylService::search(QString query, int maxCount) {
  auto listing = list();
  const QList<BrainFile> files = co_await listing;
  co_return rank(files, query, maxCount);
}

QList<BrainSearchResult> ZephylService::rank(const QList<BrainFile>& files, const QString& query, int maxCount) {
  QList<BrainSearchResult> out;
  const Query q = queryOf(query);
  if (q.words.isEmpty() || maxCount <= 0) return out;
  struct Hit {
    int index;
    Scored scored;
    std::shared_ptr<const QByteArray> folded;
  };
  std::vector<Hit> hits;
  for (int i = 0; i < files.size(); ++i) {
    const BrainFile& f = files[i];
    auto folded = f.foldedText();
    const Scored s = scoreOf(q, f.name().toLower(), folded.get());
    if (s.score > 0) hits.push_back(Hit{i, s, std::move(folded)});
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Hit& a, const Hit& b) { return a.scored.score > b.scored.score; });
  const size_t n = std::min(hits.size(), static_cast<size_t>(maxCount));
  for (size_t k = 0; k < n; ++k) {
    const Hit& h = hits[k];
    const BrainFile& f = files[h.index];
    out.append(BrainSearchResult{f, h.scored.score,
                                 h.folded ? snippetAt(f.text(), *h.folded, h.scored.firstByte) : QString()});
  }
  return out;
}

BrainMatch ZephylService::brainMatch(const QString& query, const QString& name, const QString& text) {
  const Query q = queryOf(query);
  if (q.words.isEmpty()) return {};
  const QByteArray folded = text.toLower().toUtf8();
  const Scored s = scoreOf(q, name.toLower(), &folded);
  if (s.score <= 0) return {};
  return BrainMatch{s.score, snippetAt(text, folded, s.firstByte)};
}
