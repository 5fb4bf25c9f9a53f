/*
 * Translates both ways between the app's JSON documents and the typed one-member values of the
 * Firestore REST API. Reading runs from decodeDocument through decodeFields to decodeValue.
 * Writing starts at encodeWrite, which has extract pull the transforms out before encodeFields and
 * encodeValue see the rest, because a transform met there is refused. Types JSON has no form for
 * are held as a map with a single $-key, and a stored map that looks like one is escaped under
 * $map so it survives the round trip. Nothing is kept between calls but compiled patterns, and
 * failures are thrown as DocumentStoreError.
 */
#include "plugins/cloud/firestore_values.h"

#include "core/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace firestore_values {
namespace {

// For input that came from the server; refuse() is its counterpart for input the app handed in.
// Being noreturn, either can end a branch of a function that returns a value.
[[noreturn]] void bad(const QString& why) { throw DocumentStoreError("data-loss", why); }
[[noreturn]] void refuse(const QString& why) { throw DocumentStoreError("invalid-argument", why); }

// The key must be the only member: {"$bytes": "QQ==", "x": 1} is an ordinary map with two fields.
bool isMarker(const Json& v, const char* key) { return v.is_object() && v.size() == 1 && v.contains(key); }

// A map read from the server whose only key is one of these would read as the app's own
// marker (bytes, a time, a transform): it is kept as {"$map": {...}} instead, and written
// back as the map it was.
bool isReservedKey(const std::string& key) {
  return key == "$timestamp" || key == "$bytes" || key == "$reference" || key == "$geoPoint" ||
         key == "$serverTimestamp" || key == "$increment" || key == "$arrayUnion" || key == "$arrayRemove" ||
         key == "$map";
}

// A value of the store's own types in the app's form, or an escaped map: a value whole, never
// a map of fields to look into for transforms.
bool isValueMarker(const Json& v) {
  return isMarker(v, "$timestamp") || isMarker(v, "$bytes") || isMarker(v, "$reference") || isMarker(v, "$geoPoint") ||
         isMarker(v, "$map");
}

bool isTransform(const Json& v) {
  return isMarker(v, "$serverTimestamp") || isMarker(v, "$increment") || isMarker(v, "$arrayUnion") ||
         isMarker(v, "$arrayRemove");
}

QString str(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

// RFC 3339 with up to nine fraction digits, "Z" or an offset of at most 23:59; years
// 1-9999. Given in UTC with the fraction as it came, in groups of three digits (the store
// keeps microseconds): a time read and written back is the time it was, and one time has one
// text ("…09.120Z" for ".12", ".123456Z" for ".123456000").
QString normalTimestamp(const QString& text) {
  // The pattern checks only the shape; month, day and time ranges are left to QDate and QTime
  // below, so February 30 or a second of 60 passes here and is refused there.
  static const QRegularExpression re(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(Z|[+-](?:[01]\d|2[0-3]):[0-5]\d)$)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) bad(QStringLiteral("not a timestamp"));
  const int year = m.captured(1).toInt();
  if (year < 1) bad(QStringLiteral("timestamp out of range"));
  // Padding to nine digits first makes equal fractions equal text: ".12" becomes 120000000, then
  // 120000, then 120. A missing fraction ends as 000, and at least three digits remain, which
  // frac.left(3) and frac.mid(3) rely on.
  QString frac = m.captured(7).leftJustified(9, u'0');
  if (frac.endsWith(QStringLiteral("000"))) frac.chop(3);
  if (frac.size() == 6 && frac.endsWith(QStringLiteral("000"))) frac.chop(3);
  const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), frac.left(3).toInt());
  if (!date.isValid() || !time.isValid()) bad(QStringLiteral("timestamp out of range"));
  QDateTime t(date, time, Qt::UTC);
  const QString zone = m.captured(8);
  if (zone != QStringLiteral("Z")) {
    const int sign = zone.startsWith(u'-') ? -1 : 1;
    const int offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
    // Local time is UTC plus the offset, so the offset is taken away: 10:00+02:00 gives 7200
    // seconds and becomes 08:00Z.
    t = t.addSecs(-offset);
  }
  // Checked again because the offset can cross the limits: 9999-12-31T23:30:00-01:00 falls in the
  // year 10000, which the four-digit format cannot hold.
  if (t.date().year() < 1 || t.date().year() > 9999) bad(QStringLiteral("timestamp out of range"));
  // The offset moves whole minutes: the digits past the millisecond stay as they were.
  return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + frac.mid(3) + u'Z';
}

// Takes a JSON number or decimal text, since the REST API writes 64-bit integers as strings.
long long wholeFrom(const Json& v) {
  if (v.is_number_integer()) {
    // Without this test an unsigned number above 9223372036854775807 would wrap to a negative one
    // in the conversion below.
    if (v.is_number_unsigned() &&
        v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      bad(QStringLiteral("integer past 64 bits"));
    return v.get<long long>();
  }
  if (!v.is_string()) bad(QStringLiteral("integer of the wrong type"));
  const std::string& s = v.get_ref<const std::string&>();
  static const QRegularExpression re(QStringLiteral(R"(^-?\d{1,19}$)"));
  const QString q = QString::fromStdString(s);
  if (!re.match(q).hasMatch()) bad(QStringLiteral("not an integer"));
  // Nineteen digits can still be too many: 9223372036854775808 fits the pattern but not a long
  // long, and only ok tells.
  bool ok = false;
  const long long n = q.toLongLong(&ok);
  if (!ok) bad(QStringLiteral("integer past 64 bits"));
  return n;
}

// NaN and the infinities have no JSON number, and the API sends them as text. They are refused, so
// a document holding one fails to decode as a whole.
double doubleFrom(const Json& v) {
  double d = 0;
  if (v.is_number()) d = v.get<double>();
  else if (v.is_string()) bad(QStringLiteral("a double that is not a finite number"));  // "NaN", "Infinity"
  else bad(QStringLiteral("double of the wrong type"));
  if (!std::isfinite(d)) bad(QStringLiteral("a double that is not a finite number"));
  return d;
}

}  // namespace

QString fullName(const QString& root, const QString& path) { return root + u'/' + path; }

// Makes one key usable as a single step of a field path. A key such as a.b is put in backquotes,
// as its dot would otherwise read as a step into a map; an empty key becomes an empty quoted pair.
QString quoteSegment(const QString& segment) {
  static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
  if (simple.match(segment).hasMatch()) return segment;
  QString out = QStringLiteral("`");
  for (QChar c : segment) {
    if (c == u'`' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u'`';
}

Json encodeValue(const Json& v, const QString& root, int depth) {
  // Each list or map adds one level, which bounds the recursion; decodeValue applies the same
  // limit.
  if (depth > kMaxDepth) refuse(QStringLiteral("values nest too deep"));
  if (v.is_null()) return Json{{"nullValue", nullptr}};
  if (v.is_boolean()) return Json{{"booleanValue", v.get<bool>()}};
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() &&
        v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
      refuse(QStringLiteral("integer past 64 bits"));
    // Sent as text, as the API expects, so values past 2^53 do not lose digits in a JSON number.
    return Json{{"integerValue", std::to_string(v.get<long long>())}};
  }
  if (v.is_number_float()) {
    if (!std::isfinite(v.get<double>())) refuse(QStringLiteral("not a finite number"));
    return Json{{"doubleValue", v.get<double>()}};
  }
  if (v.is_string()) return Json{{"stringValue", v}};
  if (v.is_array()) {
    Json values = Json::array();
    for (const auto& x : v) {
      // Only a list directly inside a list is refused; [{"a": [1]}] passes, since a map lies
      // between.
      if (x.is_array()) refuse(QStringLiteral("a list inside a list"));
      if (isTransform(x)) refuse(QStringLiteral("a transform inside a list"));
      values.push_back(encodeValue(x, root, depth + 1));
    }
    return Json{{"arrayValue", Json{{"values", values}}}};
  }
  if (isMarker(v, "$timestamp")) {
    if (!v["$timestamp"].is_string()) refuse(QStringLiteral("bad timestamp"));
    // normalTimestamp reports "data-loss", which would blame the server. Here the text came from
    // the app, so the error is turned into "invalid-argument".
    try {
      return Json{{"timestampValue", normalTimestamp(str(v["$timestamp"])).toStdString()}};
    } catch (const DocumentStoreError&) {
      refuse(QStringLiteral("bad timestamp"));
    }
  }
  if (isMarker(v, "$bytes")) {
    if (!v["$bytes"].is_string()) refuse(QStringLiteral("bad bytes"));
    return Json{{"bytesValue", v["$bytes"]}};
  }
  if (isMarker(v, "$reference")) {
    if (!v["$reference"].is_string() || !DocumentStore::isDocumentPath(str(v["$reference"])))
      refuse(QStringLiteral("bad reference"));
    return Json{{"referenceValue", fullName(root, str(v["$reference"])).toStdString()}};
  }
  if (isMarker(v, "$geoPoint")) {
    const Json& p = v["$geoPoint"];
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
      refuse(QStringLiteral("bad geo point"));
    return Json{{"geoPointValue", Json{{"latitude", p[0].get<double>()}, {"longitude", p[1].get<double>()}}}};
  }
  // extract() has already lifted out the transforms that stand as fields, so one found here sits
  // where the API has no field path for it, such as in a map inside a list.
  if (isTransform(v)) refuse(QStringLiteral("a transform where a value belongs"));
  // The wrapper is dropped and its members are encoded as plain fields without testing the inner
  // map as a marker: {"$map": {"$increment": 5}} is written as a map with a field named $increment
  // holding 5. The wrapper itself costs no nesting level.
  const bool escaped = isMarker(v, "$map");
  if (escaped && !v["$map"].is_object()) refuse(QStringLiteral("bad map"));
  const Json& members = escaped ? v["$map"] : v;
  Json fields = Json::object();
  for (auto it = members.begin(); it != members.end(); ++it)
    fields[it.key()] = encodeValue(it.value(), root, depth + 1);
  return Json{{"mapValue", Json{{"fields", fields}}}};
}

Json decodeValue(const Json& v, const QString& root, int depth) {
  if (depth > kMaxDepth) bad(QStringLiteral("values nest too deep"));
  if (!v.is_object() || v.size() != 1) bad(QStringLiteral("a value is not a one-member object"));
  const std::string type = v.begin().key();
  const Json& x = v.begin().value();
  if (type == "nullValue") return nullptr;
  if (type == "booleanValue") {
    if (!x.is_boolean()) bad(QStringLiteral("boolean of the wrong type"));
    return x;
  }
  if (type == "integerValue") return wholeFrom(x);
  if (type == "doubleValue") return doubleFrom(x);
  if (type == "stringValue") {
    if (!x.is_string()) bad(QStringLiteral("text of the wrong type"));
    return x;
  }
  if (type == "timestampValue") {
    if (!x.is_string()) bad(QStringLiteral("timestamp of the wrong type"));
    return Json{{"$timestamp", normalTimestamp(str(x)).toStdString()}};
  }
  if (type == "bytesValue") {
    if (!x.is_string()) bad(QStringLiteral("bytes of the wrong type"));
    // Decoding checks the text, and encoding the bytes again gives the same bytes the same text.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(x.get<std::string>()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) bad(QStringLiteral("bytes that are not Base64"));
    return Json{{"$bytes", (*decoded).toBase64().toStdString()}};
  }
  if (type == "referenceValue") {
    if (!x.is_string()) bad(QStringLiteral("reference of the wrong type"));
    const QString name = str(x);
    // The slash belongs to the test: without it a root ending in "documents" would also accept a
    // name under "documents2".
    if (!name.startsWith(root + u'/')) bad(QStringLiteral("a reference outside this database"));
    const QString path = name.mid(root.size() + 1);
    if (!DocumentStore::isDocumentPath(path)) bad(QStringLiteral("a reference that is not a document"));
    return Json{{"$reference", path.toStdString()}};
  }
  if (type == "geoPointValue") {
    if (!x.is_object()) bad(QStringLiteral("geo point of the wrong type"));
    auto coord = [&](const char* k) {
      if (!x.contains(k)) return 0.0;  // the store leaves out zero
      return doubleFrom(x[k]);
    };
    return Json{{"$geoPoint", Json::array({coord("latitude"), coord("longitude")})}};
  }
  if (type == "arrayValue") {
    if (!x.is_object()) bad(QStringLiteral("list of the wrong type"));
    Json out = Json::array();
    // An empty list may arrive without "values", as an empty map may without "fields"; both are
    // valid and give an empty result.
    if (x.contains("values")) {
      if (!x["values"].is_array()) bad(QStringLiteral("list of the wrong type"));
      for (const auto& item : x["values"]) {
        // The store holds no list in a list: one could not be written back.
        if (item.is_object() && item.contains("arrayValue")) bad(QStringLiteral("a list inside a list"));
        out.push_back(decodeValue(item, root, depth + 1));
      }
    }
    return out;
  }
  if (type == "mapValue") {
    if (!x.is_object()) bad(QStringLiteral("map of the wrong type"));
    if (!x.contains("fields")) return Json::object();
    if (!x["fields"].is_object()) bad(QStringLiteral("map of the wrong type"));
    Json out = Json::object();
    for (auto it = x["fields"].begin(); it != x["fields"].end(); ++it)
      out[it.key()] = decodeValue(it.value(), root, depth + 1);
    // One member is the only size isMarker() accepts, so larger maps need no escape. A stored
    // {"$increment": 5} becomes {"$map": {"$increment": 5}}; left bare, writing it back would add
    // 5 to the field.
    if (out.size() == 1 && isReservedKey(out.begin().key())) return Json{{"$map", std::move(out)}};
    return out;
  }
  bad(QStringLiteral("unknown value type ") + QString::fromStdString(type));
}

// The document itself is never tested as a marker, so a single top-level field named $bytes stays
// a field. decodeFields likewise adds no $map at this level, which keeps the two symmetrical.
Json encodeFields(const Json& data, const QString& root) {
  if (!data.is_object()) refuse(QStringLiteral("a document is a map"));
  Json fields = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it) fields[it.key()] = encodeValue(it.value(), root, 1);
  return fields;
}

Json decodeFields(const Json& fields, const QString& root) {
  if (!fields.is_object()) bad(QStringLiteral("fields are not a map"));
  Json out = Json::object();
  for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key()] = decodeValue(it.value(), root, 1);
  return out;
}

StoredDocument decodeDocument(const Json& doc, const QString& root) {
  if (!doc.is_object() || !doc.contains("name") || !doc["name"].is_string())
    bad(QStringLiteral("a document without a name"));
  const QString name = str(doc["name"]);
  if (!name.startsWith(root + u'/')) bad(QStringLiteral("a document outside this database"));
  StoredDocument out;
  out.path = name.mid(root.size() + 1);
  if (!DocumentStore::isDocumentPath(out.path)) bad(QStringLiteral("a document name that is not a document path"));
  out.id = out.path.section(u'/', -1);
  out.data = doc.contains("fields") ? decodeFields(doc["fields"], root) : Json::object();
  if (doc.contains("updateTime")) {
    if (!doc["updateTime"].is_string()) bad(QStringLiteral("update time of the wrong type"));
    // This call serves as the check: it throws on a malformed time, and its result is then
    // replaced by the server's own text.
    out.updateTime = normalTimestamp(str(doc["updateTime"]));
    out.updateTime = str(doc["updateTime"]);  // kept as the server wrote it: compared as given
  }
  return out;
}

namespace {

// Moves the transforms out of `data` into `transforms`, with their field paths.
Json extract(const Json& data, const QString& prefix, Json& transforms, const QString& root, int depth) {
  if (depth > kMaxDepth) refuse(QStringLiteral("values nest too deep"));
  Json out = Json::object();
  for (auto it = data.begin(); it != data.end(); ++it) {
    // Keys are quoted one by one and joined with dots, so {"stats": {"n": {"$increment": 1}}}
    // yields the path stats.n, with an empty stats map left in the plain data.
    const QString path =
        (prefix.isEmpty() ? QString() : prefix + u'.') + quoteSegment(QString::fromStdString(it.key()));
    const Json& v = it.value();
    if (isMarker(v, "$serverTimestamp")) {
      transforms.push_back(Json{{"fieldPath", path.toStdString()}, {"setToServerValue", "REQUEST_TIME"}});
    } else if (isMarker(v, "$increment")) {
      if (!v["$increment"].is_number()) refuse(QStringLiteral("an increment by a non-number"));
      // encodeValue picks the number type: 1 is sent as an integerValue, 0.5 as a doubleValue.
      transforms.push_back(Json{{"fieldPath", path.toStdString()}, {"increment", encodeValue(v["$increment"], root)}});
    } else if (isMarker(v, "$arrayUnion") || isMarker(v, "$arrayRemove")) {
      const bool add = v.contains("$arrayUnion");
      const Json& items = add ? v["$arrayUnion"] : v["$arrayRemove"];
      if (!items.is_array()) refuse(QStringLiteral("an array transform without a list"));
      // The transform takes the bare list object, so the arrayValue wrapper is removed. Going
      // through encodeValue also applies its ban on nested lists and transforms to the elements.
      transforms.push_back(
          Json{{"fieldPath", path.toStdString()},
               {add ? "appendMissingElements" : "removeAllFromArray", encodeValue(items, root)["arrayValue"]}});
    } else if (v.is_object() && !isValueMarker(v)) {
      out[it.key()] = extract(v, path, transforms, root, depth + 1);
    } else {
      out[it.key()] = v;
    }
  }
  return out;
}

// Whether the fields of `data` hold an increment where extract() finds transforms: as a
// field's value, or inside a plain map. The document itself is no value (a document whose one
// field is named "$increment" holds a field), and an escaped map read from the store, or
// another value whole, holds no transform however its members are named.
bool hasIncrement(const Json& data, int depth) {
  // Too deep counts as no increment rather than an error; encodeWrite refuses such data itself.
  if (depth > kMaxDepth || !data.is_object()) return false;
  for (const auto& v : data) {
    if (isMarker(v, "$increment")) return true;
    // These conditions must match the branches of extract(), or an increment that is sent could go
    // unnoticed here.
    if (v.is_object() && !isTransform(v) && !isValueMarker(v) && hasIncrement(v, depth + 1)) return true;
  }
  return false;
}

}  // namespace

Json encodeWrite(const DocumentWrite& w, const QString& root) {
  if (!DocumentStore::isDocumentPath(w.path)) refuse(QStringLiteral("not a document path"));
  const std::string name = fullName(root, w.path).toStdString();
  // A removal needs only the name; data and merge are not looked at.
  if (w.kind == DocumentWrite::Kind::remove) return Json{{"delete", name}};
  if (!w.data.is_object()) refuse(QStringLiteral("a document is a map"));
  Json transforms = Json::array();
  const Json plain = extract(w.data, {}, transforms, root, 1);
  Json out{{"update", Json{{"name", name}, {"fields", encodeFields(plain, root)}}}};
  // Without a mask the server replaces the whole document, which is what a plain set means.
  if (w.merge || w.kind == DocumentWrite::Kind::update) {
    // The named top-level fields are replaced, the others stay; a field that is only
    // a transform is left to the transform.
    Json mask = Json::array();
    for (auto it = w.data.begin(); it != w.data.end(); ++it)
      if (!isTransform(it.value())) mask.push_back(quoteSegment(QString::fromStdString(it.key())).toStdString());
    out["updateMask"] = Json{{"fieldPaths", mask}};
  }
  // An update of a missing document then fails instead of creating it.
  if (w.kind == DocumentWrite::Kind::update) out["currentDocument"] = Json{{"exists", true}};
  if (!transforms.empty()) out["updateTransforms"] = transforms;
  return out;
}

// An increment applied twice counts twice, so 5 becomes 10, while repeating a union or removal of
// the same elements leaves the list as the first one did.
bool hasNonIdempotentTransform(const DocumentWrite& w) { return hasIncrement(w.data, 1); }

}  // namespace firestore_values
