// The cloud client's readers of the backend's REST answers: the document store's documents,
// values, query and count answers and error answers, the sign-in service's error answers
// and token claims, the file storage's object records and error answers. Each reads any
// answer or refuses it with its own error, never another exception; and what the document
// store's reader accepts is written back as it was read: its fields encode and decode to the
// same values, and a document read whole and written back holds no transform.

#include "core/platform/document_store.h"
#include "core/platform/file_storage.h"
#include "core/utils/json.h"
#include "fuzz_support.h"
#include "plugins/cloud/auth_client.h"
#include "plugins/cloud/firestore_client.h"
#include "plugins/cloud/firestore_values.h"
#include "plugins/cloud/http_transport.h"
#include "plugins/cloud/local_store.h"
#include "plugins/cloud/storage_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <string>

namespace {

const QString kRoot = QStringLiteral("projects/demo-kestrove/databases/(default)/documents");

Json parsed(QByteArrayView body) {
  return json::parse(std::string_view(body.data(), static_cast<size_t>(body.size())))
      .value_or(Json(Json::value_t::discarded));
}

// A document as the client read it, written back: the same fields, no transform, and the
// same document in the local view of the write.
void writtenBackAsRead(const StoredDocument& doc) {
  const Json fields = firestore_values::encodeFields(doc.data, kRoot);
  fuzz::check(firestore_values::decodeFields(fields, kRoot) == doc.data, "a document read and written back changed");
  const DocumentWrite w{DocumentWrite::Kind::set, doc.path, doc.data, false};
  fuzz::check(!firestore_values::hasNonIdempotentTransform(w), "a document read from the store counts as an increment");
  fuzz::check(!firestore_values::encodeWrite(w, kRoot).contains("updateTransforms"),
              "a document read from the store is written back with a transform");
  fuzz::check(LocalStore::applyLocally(w, std::nullopt, QDateTime::currentDateTimeUtc()) == doc.data,
              "a document read from the store shows otherwise in the local view of its write");
}

void value(const Json& rest) {
  Json app;
  try {
    app = firestore_values::decodeValue(rest, kRoot);
  } catch (const DocumentStoreError&) {
    return;  // refused as data-loss
  }
  try {
    fuzz::check(firestore_values::decodeValue(firestore_values::encodeValue(app, kRoot), kRoot) == app,
                "a value read and written back changed");
  } catch (const DocumentStoreError&) {
    fuzz::fail("a value the reader took is refused when written back");
  }
}

void document(const Json& rest) {
  try {
    writtenBackAsRead(firestore_values::decodeDocument(rest, kRoot));
  } catch (const DocumentStoreError& e) {
    fuzz::check(e.code() == QLatin1String("data-loss"), "a document the reader took is refused when written back");
  }
}

void query(QByteArrayView body) {
  try {
    for (const StoredDocument& d :
         FirestoreClient::decodeQueryAnswer(body.toByteArray(), kRoot, QStringLiteral("users/u1/rigs")))
      writtenBackAsRead(d);
  } catch (const DocumentStoreError& e) {
    fuzz::check(e.code() == QLatin1String("data-loss"), "a query answer is refused as other than data-loss");
  }
  try {
    fuzz::check(FirestoreClient::decodeCountAnswer(body.toByteArray()) >= 0, "a count below zero");
  } catch (const DocumentStoreError&) {
    // refused as data-loss
  }
}

HttpResponse answer(int status, QByteArrayView body) {
  HttpResponse r;
  r.status = status;
  r.body = body.toByteArray();
  return r;
}

}  // namespace

// The first byte picks the reader (its low three bits) and the answer's status (the rest);
// the others are the answer's body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  constexpr int kStatuses[] = {200, 400, 401, 403, 404, 409, 429, 500, 503, 201, 0, 302, 418, 599, 204, 100,
                               200, 400, 401, 403, 404, 409, 429, 500, 503, 201, 0, 302, 418, 599, 204, 100};
  const int status = kStatuses[data[0] >> 3];
  const QByteArrayView body = fuzz::bytes(data + 1, size - 1);
  switch (data[0] & 7) {
    case 0: document(parsed(body)); break;
    case 1: value(parsed(body)); break;
    case 2: query(body); break;
    case 3: {
      const DocumentStoreError e = FirestoreClient::errorFrom(answer(status, body));
      fuzz::check(!e.code().isEmpty(), "a store error without a code");
      break;
    }
    case 4: {
      const CloudAuthError e = AuthClient::errorFrom(answer(status, body));
      fuzz::check(!e.code().isEmpty(), "a sign-in error without a code");
      break;
    }
    case 5: {
      // The token's middle part as it comes, and the body as the claims it carries.
      const QString token = QString::fromUtf8(body.toByteArray());
      fuzz::check(AuthClient::decodeClaims(token).is_object(), "claims that are not an object");
      const QString wrapped = QStringLiteral("e30.") +
                              QString::fromLatin1(body.toByteArray().toBase64(QByteArray::Base64UrlEncoding |
                                                                              QByteArray::OmitTrailingEquals)) +
                              QStringLiteral(".sig");
      const Json claims = AuthClient::decodeClaims(wrapped);
      const Json direct = parsed(body);
      fuzz::check(claims == (direct.is_object() ? direct : Json::object()), "a token's claims read otherwise");
      break;
    }
    case 6: {
      try {
        const StorageObject o = StorageClient::objectFrom(parsed(body));
        fuzz::check(!o.path.isEmpty() && o.customMetadata.is_object(), "an object record without its name");
      } catch (const StorageError&) {
        // refused: not an object record
      }
      break;
    }
    default: {
      const StorageError e = StorageClient::errorFrom(answer(status, body));
      fuzz::check(!e.code().isEmpty(), "a storage error without a code");
      break;
    }
  }
  return 0;
}
