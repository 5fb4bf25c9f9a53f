/*
 * Reads and writes the sheets of a kind as JSON files through the installed SheetFileStore.
 * Reading lists the folder, starts the file reads together, decodes them on the pool and turns
 * each usable file into a record; read() and importOnce() build on that result. Writing adds the
 * envelope and passes the bytes to keep(), which stores the new device copy before it touches the
 * old files. Cloud work that follows a save goes through one process-wide serial queue, so the
 * caller does not wait for it.
 */
#include "core/sheets/sheet_hub.h"

#include "core/auth/app_owner.h"
#include "core/platform/preferences.h"
#include "core/runtime/off_thread.h"
#include "core/cloud/firebase_ready.h"
#include "core/utils/error_text.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json.h"

#include <QDebug>
#include <QSet>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

void hubLog(const QString& line) { qDebug().noquote() << line; }

// Whether no array or object of the text lies deeper than `limit`: copies and writes of
// JSON values recurse, so a file nested 100,000 deep must never become one.
bool withinDepth(const QByteArray& bytes, int limit) {
  // Brackets inside strings must not count, hence the string and escape state: {"a":"[\""} reaches
  // depth 1, not 2. Whether brackets pair up is left to the parser.
  int depth = 0;
  bool inString = false, escaped = false;
  for (const char c : bytes) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// A decoded file has either data or an error text; sheets() skips the file when the text is not
// empty.
struct Decoded {
  std::optional<Json> data;
  QString error;
};

// Strict UTF-8 (the JSON reader refuses malformed sequences) decoded as a JSON object.
Decoded decodeSheet(const QByteArray& bytes) {
  Decoded out;
  // Checked first, so an oversized file is neither scanned nor parsed. A file of exactly 32 MB
  // still passes.
  if (bytes.size() > SheetHub::kMaxSheetBytes) {
    out.error = QStringLiteral("the file is larger than %1 MB").arg(SheetHub::kMaxSheetBytes / (1024 * 1024));
    return out;
  }
  if (!withinDepth(bytes, SheetHub::kMaxSheetDepth)) {
    out.error = QStringLiteral("the file is nested deeper than %1 levels").arg(SheetHub::kMaxSheetDepth);
    return out;
  }
  // The JSON reader stops at a NUL as at the end of the text, and would take what stands
  // before one as the whole sheet.
  if (bytes.contains('\0')) {
    out.error = QStringLiteral("the file holds a NUL byte, which JSON does not allow");
    return out;
  }
  try {
    Json j = Json::parse(bytes.constBegin(), bytes.constEnd());
    if (!j.is_object()) {
      out.error = QStringLiteral("the file is not a JSON object");
      return out;
    }
    out.data = std::move(j);
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

// Cuts the five characters of ".json" unseen, so the caller must have checked the ending: "Well
// A.JSON" gives "Well A".
QString fileStem(const QString& fileName) { return fileName.left(fileName.size() - 5); }

// Runs on the queue after the new device copy is stored. Old files go first, then the upload; a
// failure ends the step and is only logged, so it never reaches the save that queued it.
QCoro::Task<void> cloudStep(QList<SheetStoreFile> cloudNamesakes, std::optional<SheetStoreFile> upload) {
  try {
    SheetFileStore& store = SheetFileStore::instance();
    for (const SheetStoreFile& f : cloudNamesakes) co_await store.remove(f);
    if (upload) co_await store.copyToCloud(*upload);
  } catch (...) {
    hubLog(QStringLiteral("Zephyl cloud copy not made yet: ") + currentErrorText());
  }
}

}  // namespace

// Each refused character becomes one dash. A blank name would give just ".json", which is why
// write() rejects it beforehand.
QString SheetHub::fileNameOf(const QString& name) {
  QString out = name.trimmed();
  for (QChar& c : out) {
    switch (c.unicode()) {
      case u'\\':
      case u'/':
      case u':':
      case u'*':
      case u'?':
      case u'"':
      case u'<':
      case u'>':
      case u'|':
      case u'#':
      case u'[':
      case u']': c = QLatin1Char('-'); break;
      default: break;
    }
  }
  return out + QStringLiteral(".json");
}

bool SheetHub::isAppFolder(const QString& folder) {
  // The slash keeps out a sibling folder whose name merely starts with the root's name.
  return folder == kSheetStoreRoot || folder.startsWith(kSheetStoreRoot + QLatin1Char('/'));
}

QString SheetHub::stampNow() { return IsoStamp::now().toIso(); }

SerialQueue& SheetHub::cloudCopies() {
  static SerialQueue* queue = new SerialQueue();  // lives for the process, never cancelled
  return *queue;
}

QCoro::Task<QList<SheetStoreFile>> SheetHub::folderFiles() const {
  QList<SheetStoreFile> out;
  // Asked before list(), which fails for a guest; this way sheets() comes back empty and remove()
  // does nothing, without an error.
  if (AppOwner::isGuest()) co_return out;  // guests have no saved sheets
  const QString folder = kind_.folder();
  const QList<SheetStoreFile> all = co_await SheetFileStore::instance().list();
  for (const SheetStoreFile& f : all)
    if (f.folder == folder) out.append(f);
  co_return out;
}

QCoro::Task<QList<SheetRecord>> SheetHub::sheets() const {
  const QList<SheetStoreFile> files = co_await folderFiles();
  SheetFileStore& store = SheetFileStore::instance();
  QSet<QString> met;
  QList<SheetStoreFile> tried;
  for (const SheetStoreFile& f : files) {
    // The lower-cased name serves both tests: of "A.json" and "a.JSON" only the first in the
    // store's order is tried, and files of other types that keep() put in the folder are passed
    // over.
    const QString lower = f.name.toLower();
    if (!lower.endsWith(QStringLiteral(".json"))) continue;
    if (met.contains(lower)) continue;
    met.insert(lower);  // met once tried, also when it then cannot be read
    tried.append(f);
  }
  // All reads start at once and are taken in order.
  std::vector<QCoro::Task<QByteArray>> reads;
  reads.reserve(static_cast<size_t>(tried.size()));
  for (const SheetStoreFile& f : tried) reads.push_back(store.bytesOf(f));
  // Slot i of reads, contents, failures and decoded belongs to tried[i]; an empty failure text
  // means that the read succeeded.
  auto contents = std::make_shared<std::vector<QByteArray>>(reads.size());
  auto failures = std::make_shared<std::vector<QString>>(reads.size());
  for (size_t i = 0; i < reads.size(); ++i) {
    // Caught per file, so one failed read does not cost the other sheets.
    try {
      QByteArray bytes = co_await reads[i];
      (*contents)[i] = std::move(bytes);
    } catch (...) {
      (*failures)[i] = currentErrorText();
    }
  }
  // Decoding many files would hold the UI thread up: it runs on the pool, and its result
  // comes back shared, never copied. (Named: GCC 12 destroys the captures of a lambda
  // inside a co_await expression twice.)
  auto decodeAll = [contents, failures] {
    auto out = std::make_shared<std::vector<Decoded>>();
    out->reserve(contents->size());
    for (size_t i = 0; i < contents->size(); ++i) {
      if (!(*failures)[i].isEmpty()) out->push_back(Decoded{std::nullopt, (*failures)[i]});
      else out->push_back(decodeSheet((*contents)[i]));
      (*contents)[i] = QByteArray();
    }
    return out;
  };
  auto decoding = offThread(std::move(decodeAll));
  const std::shared_ptr<std::vector<Decoded>> decoded = co_await decoding;
  QList<SheetRecord> records;
  for (int i = 0; i < tried.size(); ++i) {
    const SheetStoreFile& f = tried[i];
    Decoded& d = (*decoded)[static_cast<size_t>(i)];
    QString error = d.error;
    SheetRecord r;
    if (d.data) {
      r.data = std::move(*d.data);
      r.file = f;
      r.name = fileStem(f.name);
      // A missing or blank name falls back on the file name, but a name of another type rejects
      // the whole file: "  " in "Well A.json" gives "Well A", while 7 gets the file skipped.
      if (const Json* n = json::find(r.data, "sheetName")) {
        if (!n->is_string()) {
          error = QStringLiteral("\"sheetName\" is not a text");
        } else {
          const QString trimmed = QString::fromStdString(n->get_ref<const std::string&>()).trimmed();
          if (!trimmed.isEmpty()) r.name = trimmed;
        }
      }
      // A bad date is no error: a value that does not parse leaves the field empty for the file
      // times below.
      if (const Json* m = json::find(r.data, "modifiedAt")) {
        const QString text = m->is_string() ? QString::fromStdString(m->get_ref<const std::string&>())
                                            : QString::fromStdString(m->dump());
        const IsoStamp stamp = IsoStamp::parse(text);
        if (stamp.isValid()) r.modified = stamp.at;
      }
      if (!r.modified) r.modified = f.savedAt ? f.savedAt : f.uploadedAt;
    }
    if (!error.isEmpty()) {
      hubLog(QStringLiteral("Sheet ") + f.name + QStringLiteral(" could not be read: ") + error);
      continue;
    }
    records.append(std::move(r));
  }
  co_return records;
}

QCoro::Task<std::optional<Json>> SheetHub::read(QString name) const {
  const QList<SheetRecord> all = co_await sheets();
  // Either test is enough, and the first record in the store's order wins: "A/B" also finds the
  // sheet in "A-B.json", whatever name that one carries inside.
  const QString fileName = fileNameOf(name);
  for (const SheetRecord& r : all)
    if (r.name == name || r.file.name == fileName) co_return r.data;
  co_return std::nullopt;
}

QCoro::Task<void> SheetHub::write(QString name, Json map, bool keepDate) const {
  if (name.trimmed().isEmpty()) throw std::invalid_argument("A sheet needs a name.");
  if (!map.is_object()) throw std::invalid_argument("A sheet is written from a JSON object.");
  Json out = std::move(map);  // member order kept; the envelope is set in place or appended
  out["sheetKind"] = kind_.name().toStdString();
  out["sheetName"] = name.toStdString();
  // With keepDate the map's own date stays, as importOnce() needs; without one, sheets() later
  // shows the file's time.
  if (!keepDate) out["modifiedAt"] = stampNow().toStdString();
  // Invalid UTF-8 in a text is written as the replacement character; the default handler would
  // throw and the save would be lost.
  const std::string text = out.dump(-1, ' ', false, Json::error_handler_t::replace);
  co_await keep(fileNameOf(name), QByteArray::fromStdString(text), QStringLiteral("application/json"));
}

QCoro::Task<void> SheetHub::keep(QString fileName, QByteArray bytes, QString mimeType) const {
  // Listed before the add, so the new file cannot be among the namesakes removed below.
  const QList<SheetStoreFile> files = co_await folderFiles();
  const QString lower = fileName.toLower();
  QList<SheetStoreFile> namesakes;
  for (const SheetStoreFile& f : files)
    if (f.name.toLower() == lower) namesakes.append(f);
  SheetFileStore& store = SheetFileStore::instance();
  // Stays true when the setting cannot be read.
  bool autoUpload = true;
  try {
    autoUpload = co_await store.autoUpload();
  } catch (...) {
  }
  // If this throws, the old files are still untouched.
  const SheetStoreFile added = co_await store.add(fileName, bytes, mimeType, kind_.folder(), kind_.category());
  QList<SheetStoreFile> inCloud;
  // Only files without a cloud copy are removed here; the others wait for the queue, as removing
  // them involves the network.
  for (const SheetStoreFile& f : namesakes) {
    if (f.inCloud) inCloud.append(f);
    else co_await store.remove(f);
  }
  // With autoUpload off and one namesake in the cloud, the step removes that file and uploads
  // nothing.
  if (autoUpload || !inCloud.isEmpty()) {
    std::optional<SheetStoreFile> upload;
    if (autoUpload) upload = added;
    auto step = cloudCopies().enqueue([inCloud, upload] { return cloudStep(inCloud, upload); });
    (void)step;  // not waited for
  }
}

QCoro::Task<void> SheetHub::remove(QString name) const {
  const QList<SheetStoreFile> files = co_await folderFiles();
  const QString fileName = fileNameOf(name);
  SheetFileStore& store = SheetFileStore::instance();
  // The comparison is exact, unlike in keep(): removing "well a" leaves "Well A.json" alone. No
  // match is not an error.
  for (const SheetStoreFile& f : files)
    if (f.name == fileName) co_await store.remove(f);
}

QCoro::Task<void> SheetHub::importOnce(LegacySource source) const {
  co_await FirebaseReady::unlessGuest();
  const auto user = FirebaseReady::currentUser();
  if (!user) co_return;
  // The user's uid is part of the key, so each account on a device gets its own import.
  const QString key = QStringLiteral("sheet_hub_imported_") + kind_.name() + QLatin1Char('_') + user->uid;
  if (Preferences::instance().getBool(key).value_or(false)) co_return;
  QSet<QString> names;
  // Tasks are named, outside the co_await: GCC 12 mishandles temporaries inside one.
  auto listing = sheets();
  const QList<SheetRecord> saved = co_await listing;
  for (const SheetRecord& r : saved) names.insert(r.name);
  auto reading = source();
  const LegacyPairs pairs = co_await reading;
  for (const auto& [name, map] : pairs) {
    // Names written in this loop join the set, so of two pairs with the same name the first wins.
    if (name.trimmed().isEmpty() || names.contains(name)) continue;
    co_await write(name, map, true);
    names.insert(name);
  }
  // Set last: if a write throws, the next call runs again and skips the names already saved.
  Preferences::instance().setBool(key, true);
}
