#pragma once

#include "core/platform/document_store.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <optional>

namespace admin {

// What a console tab read from the cloud store: the figures, or why there are none.
template <class T>
struct StoreLoad {
  std::optional<T> value;
  QString failure;  // the error's text when `value` is empty
};

// Awaits `read(store)` over the registered cloud store. A missing store or a failed read
// ends as its text in `failure`, so the tab shows it in place of the figures.
template <class T, class Read>
QCoro::Task<StoreLoad<T>> loadFromStore(Read read) {
  StoreLoad<T> out;
  try {
    DocumentStore* store = DocumentStore::registered();
    if (!store) throw DocumentStoreError(QStringLiteral("unavailable"), QStringLiteral("the cloud store is not there"));
    auto reading = read(*store);
    out.value = co_await reading;
  } catch (const std::exception& e) {
    out.failure = QString::fromUtf8(e.what());
  }
  co_return out;
}

}  // namespace admin
