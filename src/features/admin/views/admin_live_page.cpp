#include "features/admin/views/admin_live_page.h"

AdminLivePage::~AdminLivePage() {
  if (DocumentStore* store = DocumentStore::registered(); store && listener_) store->stopListening(listener_);
}

void AdminLivePage::failed(const DocumentStoreError& e) {
  answered_ = true;
  error_ = QString::fromUtf8(e.what());
  rebuild();
}

template <class Snapshot>
std::function<void(const Snapshot&)> AdminLivePage::answers(std::function<void(const Snapshot&)> take) {
  return [this, take = std::move(take)](const Snapshot& s) {
    answered_ = true;
    error_.clear();
    take(s);
    rebuild();
  };
}

void AdminLivePage::follow(Query query, std::function<void(const QuerySnapshot&)> take) {
  DocumentStore* store = DocumentStore::registered();
  if (!store) return;
  // A new source replaces the one followed so far: it is let go, and the page waits for
  // the new one's first answer (a failure's text stays until then).
  if (listener_) store->stopListening(listener_);
  listener_ = 0;
  answered_ = false;
  listener_ = store->listenQuery(std::move(query), this, answers(std::move(take)),
                                 [this](const DocumentStoreError& e) { failed(e); });
}

void AdminLivePage::follow(const QString& path, std::function<void(const DocumentSnapshot&)> take) {
  DocumentStore* store = DocumentStore::registered();
  if (!store) return;
  listener_ =
      store->listenDocument(path, this, answers(std::move(take)), [this](const DocumentStoreError& e) { failed(e); });
}
