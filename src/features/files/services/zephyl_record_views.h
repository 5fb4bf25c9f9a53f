#pragma once

// What the stores above the file store (the sheet hub's files, the tallies' files) share:
// each of their records carries the BrainFile it stands for, and each reads the store's
// listing and adds files the same way.

#include "features/files/services/zephyl_service.h"

#include <any>

namespace zephylrecords {

// The BrainFile a record of a store above stands for; throws std::invalid_argument when the
// record holds anything else.
const BrainFile& fileIn(const std::any& record);

// The store's files, each made into a record of the store above by `of`.
template <class Record>
QCoro::Task<QList<Record>> listAs(Record (*of)(const BrainFile&)) {
  auto listing = ZephylService::instance().list();
  const QList<BrainFile> files = co_await listing;
  QList<Record> out;
  out.reserve(files.size());
  for (const BrainFile& f : files) out.append(of(f));
  co_return out;
}

// A new file in `folder`, of `category`, kept where `where` says.
QCoro::Task<BrainFile> add(QString name, QByteArray bytes, QString mimeType, QString folder, QString category,
                           BrainWhere where);

}  // namespace zephylrecords
