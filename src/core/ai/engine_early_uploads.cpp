/*
 * Gets attachments to the engine ahead of the send and makes the send share that work. States are
 * kept by content fingerprint: want() starts a delay, early() then looks the key up or uploads it,
 * and idsFor() claims the state through its `send` result, which sendFor() fills from the early
 * result or a fresh upload. A claimed state is out of reach of stop() and remove() until
 * handedOver() drops it. Coroutines outlive calls, so they hold their State by shared_ptr and test
 * `alive_` before touching members.
 */
#include "core/ai/engine_early_uploads.h"

#include "core/ai/aichat_link.h"
#include "core/config/app_http.h"

#include <coroutine>
#include <exception>
#include <vector>

// A result that several waiters share: an engine id or none, or a failure.
struct EngineEarlyUploads::Once {
  bool ready = false;
  std::optional<QString> value;
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;
  // The first result stands and later calls are ignored. The waiters move to a local list, so the
  // loop needs no member while a resumed coroutine may release this object.
  void set(std::optional<QString> v, std::exception_ptr e = {}) {
    if (ready) return;
    ready = true;
    value = std::move(v);
    error = e;
    auto w = std::move(waiters);
    waiters.clear();
    for (auto h : w) h.resume();
  }
  struct Awaiter {
    // Shared ownership keeps the result alive for a waiter even after its State has left the map.
    std::shared_ptr<Once> once;
    bool await_ready() const noexcept { return once->ready; }
    void await_suspend(std::coroutine_handle<> h) { once->waiters.push_back(h); }
    std::optional<QString> await_resume() const {
      if (once->error) std::rethrow_exception(once->error);
      return once->value;
    }
  };
};

struct EngineEarlyUploads::State {
  TimerId timer = 0;
  std::shared_ptr<Once> early;  // none until the delay has passed
  std::shared_ptr<HttpClient> client;
  // Once set, stop(), remove(), holdOff() and chatDeleted() leave the state alone, since a message
  // depends on it.
  std::shared_ptr<Once> send;  // set: claimed
  bool done = false;
  bool stopped = false;
  bool started = false;
  // An id from the lookup is kept apart from an uploaded one, because remove() deletes only what
  // was uploaded here.
  std::optional<QString> foundId;
  std::optional<QString> uploadedId;
  bool deleteLate = true;
  EngineUpload record;
  void markDone() {
    done = true;
    client.reset();
  }
};

std::optional<EngineUpload> engineUploadOf(const AttachedFile& file) {
  // Empty Base64 decodes without error to no bytes, hence the extra test. With text to fall back
  // on, "notes" becomes "notes.txt" while "plan.docx" keeps its name.
  auto decoded = QByteArray::fromBase64Encoding(file.base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  const bool valid = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && !file.base64.isEmpty();
  if (valid) return EngineUpload{std::move(decoded.decoded), file.mimeType, file.name};
  if (file.extractedText && !file.extractedText->trimmed().isEmpty())
    return EngineUpload{file.extractedText->toUtf8(), QStringLiteral("text/plain"),
                        file.name.contains(u'.') ? file.name : file.name + QStringLiteral(".txt")};
  return std::nullopt;
}

EngineEarlyUploads::EngineEarlyUploads(Upload upload, std::function<std::shared_ptr<HttpClient>()> newClient,
                                       Lookup lookup, Delete remove, Count count, Timers& timers)
    : upload_(std::move(upload)),
      newClient_(std::move(newClient)),
      lookup_(std::move(lookup)),
      delete_(std::move(remove)),
      count_(std::move(count)),
      timers_(timers) {}

EngineEarlyUploads::~EngineEarlyUploads() {
  *alive_ = false;
  // The alive flag is already false here, so a coroutine resumed by a closing client leaves the
  // members alone.
  clear();
}

std::optional<QString> EngineEarlyUploads::keyOf(const AttachedFile& file) {
  const auto record = engineUploadOf(file);
  if (!record || record->bytes.isEmpty()) return std::nullopt;
  const QString key = AiChatTurn::fingerprint(record->name, record->bytes);
  keys_.insert(file.id, key);
  return key;
}

void EngineEarlyUploads::setProgress(const QString& key, const FileProgress& p) {
  const auto it = progress_.constFind(key);
  // An unchanged value sends no notification, so repeated progress calls don't wake the listeners.
  if (it != progress_.constEnd() && *it == p) return;
  progress_.insert(key, p);
  changes_.notifyChanged();
}

void EngineEarlyUploads::dropProgress(const QString& key) {
  if (progress_.remove(key)) changes_.notifyChanged();
}

void EngineEarlyUploads::want(const AttachedFile& file) {
  // A known attachment returns before its content is decoded and hashed again.
  if (const auto known = keys_.value(file.id); !known.isEmpty() && states_.contains(known)) return;
  const auto record = engineUploadOf(file);
  if (!record || record->bytes.isEmpty()) return;
  const QString key = AiChatTurn::fingerprint(record->name, record->bytes);
  keys_.insert(file.id, key);
  // Two attachments with the same name and bytes have one key and share one upload.
  if (states_.contains(key)) return;
  auto state = std::make_shared<State>();
  state->record = *record;
  states_.insert(key, state);
  std::weak_ptr<State> weak = state;
  auto alive = alive_;
  state->timer = timers_.singleShot(kDelay, [this, key, weak, alive] {
    auto s = weak.lock();
    if (!*alive || !s) return;
    // A nonzero timer means the delay is still running; holdOff() and stop() rely on that.
    s->timer = 0;
    s->early = std::make_shared<Once>();
    early(key, s);  // runs on by itself
  });
}

QCoro::Task<void> EngineEarlyUploads::early(QString key, std::shared_ptr<State> state) {
  auto alive = alive_;
  auto once = state->early;
  std::optional<QString> found;
  try {
    if (lookup_) {
      auto looking = lookup_(key);
      // A failed lookup counts as not found, and the upload goes ahead.
      found = co_await looking;
    }
  } catch (...) {
  }
  if (!*alive) co_return once->set(std::nullopt);
  state->foundId = found;
  // Stopped during the lookup: nothing was uploaded, so there is nothing to delete.
  if (state->stopped) {
    state->markDone();
    co_return once->set(found);
  }
  if (found) {
    setProgress(key, FileProgress::done());
    state->markDone();
    co_return once->set(found);
  }
  // Marks a real upload, so sendFor() counts an early upload as used only when one took place, not
  // for an id that was found.
  state->started = true;
  if (count_) count_(QStringLiteral("vz_engine_early_upload"), 1);
  auto client = newClient_();
  state->client = client;
  const qint64 total = state->record.bytes.size();
  setProgress(key, FileProgress::sent(0, total));
  std::weak_ptr<State> weak = state;
  auto onProgress = [this, key, weak, alive](qint64 sent, qint64 all) {
    auto s = weak.lock();
    // stop() has already dropped the progress entry; a late report would bring it back.
    if (*alive && s && !s->stopped) setProgress(key, FileProgress::sent(sent, all));
  };
  try {
    auto uploading = upload_(state->record, client, onProgress);
    const QString id = co_await uploading;
    client->close();
    if (!*alive) co_return once->set(std::nullopt);
    if (!state->stopped) {
      setProgress(key, FileProgress::done());
      state->uploadedId = id;
      state->markDone();
      co_return once->set(id);
    }
    state->markDone();
    // The upload finished although it was stopped, so the engine holds a file no draft wants. It
    // is deleted unless clear() asked otherwise.
    if (state->deleteLate && delete_) {
      auto removing = delete_(id);
      co_await removing;
    }
    co_return once->set(std::nullopt);
  } catch (...) {
    client->close();
    if (!*alive) co_return once->set(std::nullopt);
    if (!state->stopped) {
      if (count_) count_(QStringLiteral("vz_engine_early_upload_failed"), 1);
      dropProgress(key);
    }
    state->markDone();
    // A failure ends as "no id" rather than an error, which makes a waiting send upload the file
    // itself.
    co_return once->set(std::nullopt);
  }
}

void EngineEarlyUploads::stop(const QString& key, bool deleteLate) {
  const auto state = states_.value(key);
  if (!state || state->done || state->send) return;
  if (state->timer) timers_.cancel(state->timer);
  state->timer = 0;
  // The running coroutine still holds this State and reads both flags when its upload returns.
  state->stopped = true;
  state->deleteLate = deleteLate;
  if (state->client) state->client->close();
  states_.remove(key);
  dropProgress(key);
}

void EngineEarlyUploads::holdOff() {
  // keys() returns a copy, so stop() may remove entries during the loop. Uploads past their delay
  // go on.
  for (const QString& key : states_.keys()) {
    const auto s = states_.value(key);
    if (s && s->timer && !s->send) stop(key, true);
  }
}

QCoro::Task<void> EngineEarlyUploads::sendFor(QString key, std::shared_ptr<State> state) {
  auto alive = alive_;
  auto once = state->send;
  try {
    std::optional<QString> id;
    // Without an early stage, as when the send came within the delay, the file is uploaded
    // directly with no lookup.
    if (state->early) {
      Once::Awaiter waiting{state->early};
      id = co_await waiting;
    }
    if (id) {
      if (state->started && count_) count_(QStringLiteral("vz_engine_early_upload_used"), 1);
      co_return once->set(id);
    }
    auto client = newClient_();
    setProgress(key, FileProgress::sent(0, state->record.bytes.size()));
    std::weak_ptr<State> weak = state;
    auto onProgress = [this, key, alive](qint64 sent, qint64 all) {
      if (*alive) setProgress(key, FileProgress::sent(sent, all));
    };
    try {
      auto uploading = upload_(state->record, client, onProgress);
      const QString fresh = co_await uploading;
      client->close();
      if (*alive) setProgress(key, FileProgress::done());
      co_return once->set(fresh);
    } catch (...) {
      client->close();
      throw;
    }
  } catch (...) {
    if (*alive) {
      // The local `once` still delivers the error to the current waiters.
      state->send.reset();  // a later send asks again
      dropProgress(key);
    }
    once->set(std::nullopt, std::current_exception());
  }
}

// Claims every file first, so the uploads run side by side, then waits in list order. Attachments
// without content are skipped, so the result can be shorter than `files`.
QCoro::Task<QStringList> EngineEarlyUploads::idsFor(QList<AttachedFile> files,
                                                    std::shared_ptr<QMap<QString, QString>> linkFiles) {
  struct Wanted {
    QString key;
    std::optional<QString> known;
    std::shared_ptr<Once> once;
  };
  std::vector<Wanted> wanted;
  for (const AttachedFile& f : files) {
    const auto record = engineUploadOf(f);
    if (!record || record->bytes.isEmpty()) continue;
    const QString key = AiChatTurn::fingerprint(record->name, record->bytes);
    keys_.insert(f.id, key);
    if (linkFiles && linkFiles->contains(key)) {
      wanted.push_back({key, linkFiles->value(key), {}});
      continue;
    }
    auto state = states_.value(key);
    if (!state) {
      state = std::make_shared<State>();
      state->record = *record;
      states_.insert(key, state);
    }
    // Left running, the timer would start a second upload of the same key.
    if (state->timer) timers_.cancel(state->timer);
    state->timer = 0;
    if (!state->send) {
      state->send = std::make_shared<Once>();
      sendFor(key, state);  // runs on by itself; shared by every send of this key
    }
    wanted.push_back({key, std::nullopt, state->send});
  }
  QStringList ids;
  for (Wanted& w : wanted) {
    if (w.known) {
      ids << *w.known;
      continue;
    }
    Once::Awaiter waiting{w.once};
    // Rethrows the failure of the shared send; the other uploads continue on their own.
    const std::optional<QString> id = co_await waiting;
    if (!id) throw AppHttpError(AppHttpError::Kind::network, QStringLiteral("The file could not be uploaded"));
    if (linkFiles) linkFiles->insert(w.key, *id);
    ids << *id;
  }
  co_return ids;
}

// Forgets the claimed keys once their ids are in use; the same content attached later starts
// afresh.
void EngineEarlyUploads::handedOver() {
  for (const QString& key : states_.keys())
    if (states_.value(key)->send) {
      states_.remove(key);
      dropProgress(key);
    }
}

void EngineEarlyUploads::remove(const AttachedFile& file) {
  const QString key = keys_.value(file.id);
  const auto state = states_.value(key);
  if (key.isEmpty() || !state || state->send) return;
  if (state->done) {
    states_.remove(key);
    dropProgress(key);
    if (state->uploadedId && delete_) delete_(*state->uploadedId);  // runs on by itself
    return;
  }
  stop(key, true);
}

std::optional<FileProgress> EngineEarlyUploads::progressOf(const AttachedFile& file) const {
  const QString key = keys_.value(file.id);
  if (key.isEmpty() || !progress_.contains(key)) return std::nullopt;
  return progress_.value(key);
}

// Finished early uploads stay, since stop() skips them, and a later send can still use their ids.
void EngineEarlyUploads::cancelUnsent() {
  for (const QString& key : states_.keys()) stop(key, true);
}

void EngineEarlyUploads::chatDeleted(const QStringList& engineIds) {
  for (const QString& key : states_.keys()) {
    const auto s = states_.value(key);
    // Keeping the state would hand an id of the deleted chat to the next send.
    if (!s->send && s->foundId && engineIds.contains(*s->foundId)) {
      states_.remove(key);
      dropProgress(key);
    }
  }
}

void EngineEarlyUploads::clear() {
  // Late uploads are not deleted here; claimed and finished states, which stop() skips, go with
  // the clear() below.
  for (const QString& key : states_.keys()) stop(key, false);
  states_.clear();
  if (!progress_.isEmpty()) {
    progress_.clear();
    changes_.notifyChanged();
  }
}
