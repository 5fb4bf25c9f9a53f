#include "features/files/models/brain_file.h"

#include "features/files/services/brain_classify.h"

#include <limits>

std::optional<QDateTime> BrainFile::date() const {
  if (local) return local->savedAt.at;
  if (cloud) return cloud->uploadedAt;
  return std::nullopt;
}

QString BrainFile::text() const {
  if (local && !local->text.isEmpty()) return local->text;
  if (cloud) return cloud->textIndex;
  return QString();
}

std::shared_ptr<const QByteArray> BrainFile::foldedText() const {
  if (local && !local->text.isEmpty()) return local->folded ? local->folded : ::foldedText(local->text);
  if (cloud && !cloud->textIndex.isEmpty()) return cloud->folded ? cloud->folded : ::foldedText(cloud->textIndex);
  return nullptr;
}

QString BrainFile::chosenCategory() const {
  if (local && !local->category.isEmpty()) return local->category;
  if (cloud) return cloud->category;
  return QString();
}

QString BrainFile::category() const {
  const QString chosen = chosenCategory();
  if (!chosen.isEmpty()) return chosen;
  return brainCategoryKey(autoCategoryOf(madeByVessio(), mimeType(), name(), text()));
}

qint64 brainTimeKey(const std::optional<QDateTime>& at) {
  if (!at || !at->isValid()) return std::numeric_limits<qint64>::min();
  const QDateTime local = at->timeSpec() == Qt::LocalTime ? *at : at->toLocalTime();
  return local.date().toJulianDay() * 86400000LL + local.time().msecsSinceStartOfDay();
}

BrainFileType BrainFile::type() const { return brainFileTypeOf(name(), mimeType()); }
