#include "features/files/services/brain_filter.h"

#include "features/files/services/zephyl_service.h"

#include <algorithm>
#include <limits>

qint64 brainSizeFrom(BrainSize s) {
  switch (s) {
    case BrainSize::medium: return 1048576;
    case BrainSize::large: return 10485760;
    case BrainSize::any:
    case BrainSize::small: break;
  }
  return 0;
}

std::optional<qint64> brainSizeBelow(BrainSize s) {
  switch (s) {
    case BrainSize::small: return 1048576;
    case BrainSize::medium: return 10485760;
    case BrainSize::any:
    case BrainSize::large: break;
  }
  return std::nullopt;
}

BrainFilter BrainFilter::copyWith(const Changes& c) const {
  BrainFilter out = *this;
  if (c.categories) out.categories = *c.categories;
  if (c.types) out.types = *c.types;
  if (c.folders) out.folders = *c.folders;
  if (c.source) out.source = *c.source;
  if (c.date) out.date = *c.date;
  if (c.size) out.size = *c.size;
  if (c.sort) out.sort = *c.sort;
  if (c.descending) out.descending = *c.descending;
  if (out.date == BrainDate::custom) {
    if (c.from) out.from = *c.from;
    if (c.to) out.to = *c.to;
  } else {
    out.from.reset();
    out.to.reset();
  }
  return out;
}

int BrainFilter::count() const {
  return int(!categories.isEmpty()) + int(!types.isEmpty()) + int(!folders.isEmpty()) +
         int(source != BrainSource::any) + int(date != BrainDate::any) + int(size != BrainSize::any);
}

BrainFilter BrainFilter::cleared() const {
  BrainFilter out;
  out.sort = sort;
  out.descending = descending;
  return out;
}

std::optional<QDateTime> BrainFilter::startDay(const QDateTime& now) const {
  const QDate today = now.toLocalTime().date();
  const QDateTime midnight(today, QTime(0, 0), Qt::LocalTime);
  switch (date) {
    case BrainDate::any: return std::nullopt;
    case BrainDate::week: return midnight.addSecs(-518400);
    case BrainDate::month: return midnight.addSecs(-2505600);
    case BrainDate::year: {
      // The day after the same date a year ago; a day past the month's end rolls over.
      const QDate first(today.year() - 1, today.month(), 1);
      return QDateTime(first.addDays(today.day()), QTime(0, 0), Qt::LocalTime);
    }
    case BrainDate::custom:
      if (!from) return std::nullopt;
      return QDateTime(*from, QTime(0, 0), Qt::LocalTime);
  }
  return std::nullopt;
}

bool BrainFilter::matches(const BrainFile& f, const QDateTime& now) const {
  if (!categories.isEmpty() && !categories.contains(f.category())) return false;
  if (!types.isEmpty() && !types.contains(f.type())) return false;
  if (!folders.isEmpty() && !folders.contains(f.folder())) return false;
  if (source == BrainSource::uploaded && f.madeByVessio()) return false;
  if (source == BrainSource::vessio && !f.madeByVessio()) return false;
  if (date != BrainDate::any) {
    const auto when = f.date();
    if (!when || !when->isValid()) return false;
    if (const auto start = startDay(now); start && *when < *start) return false;
    if (date == BrainDate::custom && to && !(*when < QDateTime(*to, QTime(0, 0), Qt::LocalTime).addSecs(86400)))
      return false;
  }
  const qint64 bytes = f.size();
  if (bytes < brainSizeFrom(size)) return false;
  if (const auto below = brainSizeBelow(size); below && bytes >= *below) return false;
  return true;
}

namespace {
qint64 timeKey(const BrainFile& f) { return brainTimeKey(f.date()); }

QList<BrainFile> sorted(QList<BrainFile> files, BrainSort sort, bool descending) {
  std::vector<int> order(static_cast<size_t>(files.size()));
  for (int i = 0; i < files.size(); ++i) order[static_cast<size_t>(i)] = i;
  std::vector<qint64> keyTime;
  std::vector<QString> keyName;
  std::vector<qint64> keySize;
  for (const BrainFile& f : files) {
    if (sort == BrainSort::date) keyTime.push_back(timeKey(f));
    else if (sort == BrainSort::name) keyName.push_back(f.name().toLower());
    else keySize.push_back(f.size());
  }
  auto less = [&](int a, int b) {
    const size_t x = static_cast<size_t>(a), y = static_cast<size_t>(b);
    if (sort == BrainSort::date) return keyTime[x] < keyTime[y];
    if (sort == BrainSort::name) return keyName[x] < keyName[y];
    return keySize[x] < keySize[y];
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
  QList<BrainFile> out;
  out.reserve(files.size());
  for (int i : order) out.append(files[i]);
  return out;
}
}  // namespace

QList<BrainFile> BrainFilter::apply(const QList<BrainFile>& files, const QString& query, const QDateTime& now) const {
  QList<BrainFile> kept;
  for (const BrainFile& f : files)
    if (matches(f, now)) kept.append(f);
  if (query.isEmpty()) return sorted(kept, sort, descending);
  QList<BrainFile> ranked;
  for (const BrainSearchResult& r : ZephylService::rank(kept, query, 500)) ranked.append(r.file);
  if (sort == BrainSort::date && descending) return ranked;
  return sorted(ranked, sort, descending);
}
