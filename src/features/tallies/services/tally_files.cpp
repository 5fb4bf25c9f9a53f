#include "features/tallies/services/tally_files.h"

#include "core/runtime/clock.h"
#include "core/utils/error_text.h"
#include "l10n/tally_library_texts.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

QString TallyFiles::folder() const { return storeFolderOf(kind_) + QStringLiteral("/Files"); }

QString TallyFiles::mimeOf(const QString& fileName) {
  const int dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QStringLiteral("application/octet-stream");
  const QString ext = fileName.mid(dot + 1).toLower();
  static const std::pair<const char*, const char*> types[] = {
      {"pdf", "application/pdf"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"heic", "image/heic"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"xls", "application/vnd.ms-excel"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"doc", "application/msword"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
  };
  for (const auto& [e, type] : types)
    if (ext == QLatin1String(e)) return QLatin1String(type);
  return QStringLiteral("application/octet-stream");
}

QString TallyFiles::baseNameOf(const QString& path) {
  const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

QString TallyFiles::storedNameOf(const QString& name) {
  static qint64 last = 0;
  qint64 ms = Clock::instance().now().toMSecsSinceEpoch();
  // Two files kept in one millisecond still get two names (a clock set back by more
  // than a second starts afresh).
  if (ms <= last && last - ms < 1000) ms = last + 1;
  last = ms;
  return QString::number(ms, 36) + QLatin1Char(' ') + name;
}

qint64 TallyFiles::limit() const {
  const qint64 own = store().maxFileBytes();
  return own > 0 ? own : kDefaultLimit;
}

QString TallyFiles::refusedMessage(const AppLocalizations& strings, const Kept& kept) {
  QStringList lines;
  const qint64 mb = (kept.limit + 1024 * 1024 - 1) / (1024 * 1024);
  for (const QString& name : kept.refused) lines << tallyLibraryTexts(strings).tlyFileTooLarge(name, mb);
  return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QList<QString>> TallyFiles::pick() const {
  try {
    // Tasks are named, outside the co_await: GCC 12 mishandles temporaries inside one.
    const FileTypeFilter anyType;
    auto opening = fileDialogs().openFiles(anyType);
    const QList<QString> paths = co_await opening;
    co_return paths;
  } catch (...) {
    qDebug().noquote() << "No file picked: " + currentErrorText();
  }
  co_return {};
}

QCoro::Task<TallyFiles::Kept> TallyFiles::pickAndKeep() const {
  Kept out;
  out.limit = limit();
  auto picking = pick();
  const QList<QString> paths = co_await picking;
  const QString noType;
  for (const QString& path : paths) {
    const QString name = baseNameOf(path);
    const QFileInfo info(path);
    if (info.size() > out.limit) {
      out.refused << name;
      continue;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      qDebug().noquote() << "No file picked: " + path + " could not be read";
      continue;
    }
    const QByteArray bytes = f.read(out.limit + 1);
    if (bytes.size() > out.limit) {  // grew after it was looked at
      out.refused << name;
      continue;
    }
    auto keeping = keep(name, bytes, noType);
    const TallyFile kept = co_await keeping;
    out.files.append(kept);
  }
  co_return out;
}

QCoro::Task<TallyFile> TallyFiles::keep(QString name, QByteArray bytes, QString mimeType) const {
  const QString stored = storedNameOf(name);
  const QString type = mimeType.isEmpty() ? mimeOf(name) : mimeType;
  const QString into = folder();
  const QString category = storeCategoryOf(kind_);
  auto adding = store().add(stored, bytes, type, into, category);
  co_await adding;
  co_return TallyFile::make(name, stored, into, type, bytes.size());
}

QCoro::Task<std::optional<TallyStoredFile>> TallyFiles::find(TallyFile file) const {
  auto listing = store().list();
  const QList<TallyStoredFile> all = co_await listing;
  for (const TallyStoredFile& f : all)
    if (f.folder == file.folder && f.name == file.storedName) co_return f;
  co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> TallyFiles::bytesOf(TallyFile file) const {
  auto finding = find(file);
  const std::optional<TallyStoredFile> found = co_await finding;
  if (!found) co_return std::nullopt;
  auto reading = store().bytesOf(*found);
  const QByteArray bytes = co_await reading;
  co_return bytes;
}

QCoro::Task<std::optional<DeliveryResult>> TallyFiles::open(TallyFile file) const {
  auto reading = bytesOf(file);
  const std::optional<QByteArray> bytes = co_await reading;
  if (!bytes) co_return std::nullopt;
  const OutFile out{*bytes, safeFileName(file.name), file.mimeType};
  auto sharing = FileDelivery::instance().share(out, file.name);
  const DeliveryResult result = co_await sharing;
  co_return result;
}
