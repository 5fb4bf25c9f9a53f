#include "features/files/services/zephyl_record_views.h"

#include <stdexcept>

namespace zephylrecords {

const BrainFile& fileIn(const std::any& record) {
  if (const auto* file = std::any_cast<BrainFile>(&record)) return *file;
  throw std::invalid_argument("Not a file of the file store.");
}

QCoro::Task<BrainFile> add(QString name, QByteArray bytes, QString mimeType, QString folder, QString category,
                           BrainWhere where) {
  ZephylService::AddOptions options;
  options.folder = folder;
  options.category = category;
  options.where = where;
  auto adding = ZephylService::instance().add(name, bytes, mimeType, options);
  co_return co_await adding;
}

}  // namespace zephylrecords
