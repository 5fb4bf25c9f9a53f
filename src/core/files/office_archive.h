#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

// Bounds of the office packages read by the app (searchable text, the assistant's audit of
// attached files): a package past any of them is not read.
struct OfficeBounds {
  static constexpr qint64 kMaxEntries = 10000;
  static constexpr qint64 kMaxEntryBytes = 16LL * 1024 * 1024;
  static constexpr qint64 kMaxTotalBytes = 64LL * 1024 * 1024;
  // Unpacked over packed size, checked for entries that unpack to more than 1 MB.
  static constexpr qint64 kMaxRatio = 200;
};

// A part unpacks past the bounds (or the package has too many entries).
struct OfficePastBounds : std::runtime_error {
  OfficePastBounds() : std::runtime_error("past the bounds") {}
};

// A ZIP package opened from memory. Parts are read no further than the bounds allow, so a
// small package that unpacks to gigabytes stops at the bound instead of taking all memory.
// The constructor throws std::runtime_error for bytes that are not a ZIP archive and
// OfficePastBounds for too many entries.
class OfficeArchive {
 public:
  explicit OfficeArchive(const QByteArray& bytes);
  ~OfficeArchive();
  OfficeArchive(const OfficeArchive&) = delete;
  OfficeArchive& operator=(const OfficeArchive&) = delete;

  // Names are compared ignoring case, as Office does.
  bool has(const QString& name) const;
  // The names of the entries that are files (not folders), in the archive's order.
  QStringList names() const;
  // The part's bytes; throws std::runtime_error for a missing or unreadable part and
  // OfficePastBounds past a bound.
  QByteArray entry(const QString& name);
  // The same, none for a missing, unreadable or oversized part.
  std::optional<QByteArray> tryEntry(const QString& name);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};
