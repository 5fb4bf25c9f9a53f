/*
 * Holds the one pointer through which the process reaches its file store, and answers with a
 * throwing placeholder while that pointer is null.
 */
#include "core/sheets/sheet_file_store.h"

#include <stdexcept>

namespace {
// Until the file store is installed: every call fails plainly.
class NoFileStore final : public SheetFileStore {
 public:
  // clang-format off
  QCoro::Task<QList<SheetStoreFile>> list() override { fail(); co_return {}; }
  QCoro::Task<QByteArray> bytesOf(SheetStoreFile) override { fail(); co_return {}; }
  QCoro::Task<SheetStoreFile> add(QString, QByteArray, QString, QString, QString) override { fail(); co_return {}; }
  QCoro::Task<void> remove(SheetStoreFile) override { fail(); co_return; }
  QCoro::Task<void> copyToCloud(SheetStoreFile) override { fail(); co_return; }
  // clang-format on
  QCoro::Task<bool> autoUpload() override { co_return false; }

 private:
  // The co_return after each call makes the method a coroutine, so the exception is kept in the
  // task and surfaces at the caller's co_await.
  [[noreturn]] static void fail() { throw std::runtime_error("The file store is not available."); }
};

SheetFileStore*& installed() {
  static SheetFileStore* store = nullptr;
  return store;
}
}  // namespace

SheetFileStore& SheetFileStore::instance() {
  static NoFileStore none;
  return installed() ? *installed() : none;
}

// Ownership stays with the caller, who must keep the store alive while it is installed.
void SheetFileStore::setInstance(SheetFileStore* store) { installed() = store; }
