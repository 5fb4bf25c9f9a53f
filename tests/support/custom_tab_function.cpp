/*
 * Answers the customTabCreate call over a loopback HTTP server and writes the new tab into the
 * registered DocumentStore. start() adds the route, listens and points the cloud options and
 * endpoints at the port it got. Each request is checked for a token and then, by mode, refused,
 * held until release(), or passed to createFor(), whose detached coroutine writes the document
 * before it answers. The destructor puts the earlier cloud options back.
 */
#include "support/custom_tab_function.h"

#include "core/config/firebase_endpoints.h"
#include "core/diagnostics/detached_task.h"
#include "core/platform/document_store.h"
#include "core/cloud/cloud_start.h"
#include "core/utils/json.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRegularExpression>

namespace {
const QString kProject = QStringLiteral("demo-kestrove");
// The fields taken over from a shared tab; others in that document are left behind.
const char* const kTabKeys[] = {"name", "icon", "blocks"};
}  // namespace

CustomTabFunction::CustomTabFunction(QObject* parent) : QObject(parent), server_(std::make_unique<QHttpServer>()) {}

CustomTabFunction::~CustomTabFunction() {
  holding_.clear();  // the endpoints keep pointing here: a later call finds nobody listening
  // Set only once start() is listening, so an object that never got that far leaves the global
  // options alone.
  if (previousOptions_) CloudStart::setOptions(*previousOptions_);
}

bool CustomTabFunction::start() {
  server_->route(
      QStringLiteral("/%1/us-central1/customTabCreate").arg(kProject),
      [this](const QHttpServerRequest& request, QHttpServerResponder&& r) {
        // The responder can only be moved, but a held call or the coroutine has to answer after
        // this handler has returned, so it is shared.
        auto responder = std::make_shared<QHttpServerResponder>(std::move(r));
        ++requests;
        emit requestArrived();
        lastAuthorization = QString::fromUtf8(request.value("Authorization"));
        // A body that does not parse becomes a null value, which createFor() answers with 400.
        lastBody = json::parse(std::string_view(request.body().constData(), request.body().size())).value_or(Json());
        // The greedy group leaves just the last dash and digits outside: "Bearer
        // fake-token-ann-b-12" gives the user "ann-b".
        static const QRegularExpression bearer(QStringLiteral("^Bearer fake-token-(.+)-\\d+$"));
        const auto m = bearer.match(lastAuthorization);
        if (request.method() != QHttpServerRequest::Method::Post || !m.hasMatch()) {
          answer(responder, R"({"error":"Sign in first.","code":"unauthenticated"})", 401);
          return;
        }
        switch (mode) {
          case Mode::fail500: answer(responder, {}, 500); return;
          case Mode::refuse403: {
            Json e = Json::object();
            e["error"] = refuseMessage.toStdString();
            e["code"] = refuseCode.toStdString();
            answer(responder, QByteArray::fromStdString(e.dump()), 403);
            return;
          }
          case Mode::hold:
            ++held;
            holding_.push_back(responder);
            // Keeps its own copy of the user and body, as the next request overwrites lastBody.
            heldCalls_.push_back({responder, m.captured(1), lastBody});
            return;
          case Mode::create: break;
        }
        createFor(responder, m.captured(1), lastBody);
      });
  port_ = server_->listen(QHostAddress::LocalHost, 0);
  // Fails before any global setting has changed.
  if (port_ == 0) return false;
  FirebaseEndpoints::Config config;
  config.projectId = kProject;
  config.emulatorOrigin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
  // Emulator mode: the app's HTTP path speaks plain http to the loopback address only then.
  previousOptions_ = CloudStart::options();
  CloudOptions options = *previousOptions_;
  options.projectId = kProject;
  options.emulators = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), 9, 9, 9, port_);
  CloudStart::setOptions(options);
  return FirebaseEndpoints::setConfig(config);
}

void CustomTabFunction::release() {
  // Takes the list away first, so a call held while these are being answered lands in a fresh one.
  // The mode stays as it is.
  auto calls = std::move(heldCalls_);
  heldCalls_.clear();
  for (const HeldCall& c : calls) createFor(c.responder, c.uid, c.body);
}

// Needs a "tab" object or a non-empty "sharedId". With both, the shared document supplies the
// content and the sent tab is ignored.
void CustomTabFunction::createFor(std::shared_ptr<QHttpServerResponder> responder, const QString& uid,
                                  const Json& body) {
  DocumentStore* store = DocumentStore::registered();
  const Json* tab = body.is_object() && body.contains("tab") ? &body["tab"] : nullptr;
  const QString shared = body.is_object() && body.contains("sharedId") && body["sharedId"].is_string()
                             ? QString::fromStdString(body["sharedId"].get<std::string>())
                             : QString();
  if (!store || ((!tab || !tab->is_object()) && shared.isEmpty())) {
    answer(responder, R"({"error":"Not a tab."})", 400);
    return;
  }
  // Number and time are taken here, before anything is awaited, so they follow the order of the
  // calls: tab-1 at t, tab-2 at t plus 60 seconds, whichever write ends first. A call that ends in
  // 404 uses up its number too.
  const QString id = QStringLiteral("tab-%1").arg(++created_);
  // A copy, because tab points into body, which may be gone when the coroutine resumes.
  Json data = tab ? *tab : Json::object();
  const QDateTime at = nextCreatedAt;
  nextCreatedAt = nextCreatedAt.addSecs(60);
  // The object may be destroyed while the store is working. The write still goes through then;
  // just the answer is skipped.
  QPointer<CustomTabFunction> self(this);
  startDetached(
      [self, store, responder, uid, id, data, at, shared]() -> QCoro::Task<void> {
        Json doc = data;
        if (!shared.isEmpty()) {
          auto read = store->getDocument(QStringLiteral("shared_custom_tabs/") + shared);
          const auto found = co_await read;
          if (!found) {
            if (self) self->answer(responder, R"({"error":"That tab is gone."})", 404);
            co_return;
          }
          doc = Json::object();
          for (const char* k : kTabKeys)
            if (found->contains(k)) doc[k] = (*found)[k];
        }
        // Set last, so it replaces a createdAt that the client sent.
        doc["createdAt"] = DocumentStore::timestamp(at);
        auto write = store->setDocument(QStringLiteral("users/%1/custom_tabs/%2").arg(uid, id), doc, false);
        // Awaited before the 200 goes out, so the client does not hear of an id whose write is
        // still pending.
        co_await write;
        Json answer = Json::object();
        answer["id"] = id.toStdString();
        if (self) self->answer(responder, QByteArray::fromStdString(answer.dump()), 200);
      },
      QStringLiteral("customTabCreate stand-in"));
}

void CustomTabFunction::answer(std::shared_ptr<QHttpServerResponder> responder, const QByteArray& body, int status) {
  const auto code = static_cast<QHttpServerResponder::StatusCode>(status);
  // An empty body sends the status alone, without a content type, as the fail500 mode does.
  if (body.isEmpty()) {
    responder->write(code);
  } else {
    responder->write(body, "application/json", code);
  }
}
