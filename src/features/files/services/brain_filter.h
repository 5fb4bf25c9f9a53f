#pragma once

#include "features/files/models/brain_file.h"
#include "features/files/services/brain_classify.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

enum class BrainSource { any, uploaded, vessio };
enum class BrainSize { any, small, medium, large };
enum class BrainDate { any, week, month, year, custom };
enum class BrainSort { date, name, size };

// The size range of a BrainSize: the lower bound is included, the upper one (none for no
// bound) is not.
qint64 brainSizeFrom(BrainSize s);
std::optional<qint64> brainSizeBelow(BrainSize s);

inline size_t qHash(BrainFileType t, size_t seed = 0) { return ::qHash(static_cast<int>(t), seed); }

// Which files the store screen shows and in what order. A value; the default shows
// everything, newest first.
struct BrainFilter {
  QSet<QString> categories;   // category keys; empty: any
  QSet<BrainFileType> types;  // empty: any
  QSet<QString> folders;      // exact folders ("" the top level); empty: any
  BrainSource source = BrainSource::any;
  BrainDate date = BrainDate::any;
  std::optional<QDate> from;  // the first day of a custom range
  std::optional<QDate> to;    // the last day of a custom range
  BrainSize size = BrainSize::any;
  BrainSort sort = BrainSort::date;
  bool descending = true;

  // Named arguments of copyWith: each given one replaces the field. A date other than
  // custom drops from and to; custom takes the given ones, else keeps the old.
  struct Changes {
    std::optional<QSet<QString>> categories{};
    std::optional<QSet<BrainFileType>> types{};
    std::optional<QSet<QString>> folders{};
    std::optional<BrainSource> source{};
    std::optional<BrainDate> date{};
    std::optional<std::optional<QDate>> from{};
    std::optional<std::optional<QDate>> to{};
    std::optional<BrainSize> size{};
    std::optional<BrainSort> sort{};
    std::optional<bool> descending{};
  };
  BrainFilter copyWith(const Changes& c) const;

  // The number of active groups (sort and direction do not count).
  int count() const;
  // No groups; sort and direction kept.
  BrainFilter cleared() const;
  bool matches(const BrainFile& file, const QDateTime& now) const;
  // The first moment of the date range, or none.
  std::optional<QDateTime> startDay(const QDateTime& now) const;
  // The files that pass, sorted; with a query, ranked best first unless another order
  // is chosen.
  QList<BrainFile> apply(const QList<BrainFile>& files, const QString& query, const QDateTime& now) const;

  bool operator==(const BrainFilter&) const = default;
};
