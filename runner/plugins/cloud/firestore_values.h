#pragma once

#include "core/platform/document_store.h"

#include <QString>

// The document store's REST value form and the app's JSON values (see DocumentStore):
// 64-bit integers travel as text, typed values as one-member maps. Decoding refuses
// what it cannot represent faithfully with "data-loss": unknown value types, wrong-typed
// members, integers past 64 bits, non-finite doubles, timestamps outside years 1-9999 or
// with an offset past 23:59, a list inside a list, nesting deeper than the store allows.
// A stored map whose only key is a marker's ("$bytes", "$increment"…) decodes as
// {"$map": {that key: value}}, which encodes as the same map again and holds no transform,
// and a timestamp keeps the digits of its fraction past the millisecond, so a document read
// and written back is unchanged. Encoding refuses what the store cannot hold with
// "invalid-argument".
namespace firestore_values {

constexpr int kMaxDepth = 20;  // the store's own nesting limit for maps and lists

Json encodeValue(const Json& value, const QString& documentsRoot, int depth = 0);
Json decodeValue(const Json& value, const QString& documentsRoot, int depth = 0);

Json encodeFields(const Json& data, const QString& documentsRoot);
Json decodeFields(const Json& fields, const QString& documentsRoot);

// A REST document ({"name", "fields", "updateTime"}) as a stored document; its name
// must lie under `documentsRoot`.
StoredDocument decodeDocument(const Json& doc, const QString& documentsRoot);

// "projects/p/databases/(default)/documents/users/u1" for "users/u1".
QString fullName(const QString& documentsRoot, const QString& path);
// A field path segment, back-quoted unless it is a plain name.
QString quoteSegment(const QString& segment);

// One write of the commit call: the fields, the transforms, the mask (merge and
// update), and for an update the precondition that the document exists.
Json encodeWrite(const DocumentWrite& write, const QString& documentsRoot);

// Whether a write holds a transform that must not be applied twice: an increment.
// Array union and removal and the server time give the same result when sent again.
bool hasNonIdempotentTransform(const DocumentWrite& write);

}  // namespace firestore_values
