#include "features/files/models/local_file.h"

#include "core/runtime/clock.h"
#include "core/utils/json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
[[noreturn]] void bad(const char* member, const char* kind) {
  throw std::runtime_error(std::string("\"") + member + "\" is not " + kind);
}

QString textMember(const Json& j, const char* member, const QString& fallback) {
  const Json* v = json::find(j, member);
  if (!v || v->is_null()) return fallback;
  if (!v->is_string()) bad(member, "a text");
  return QString::fromStdString(v->get_ref<const std::string&>());
}

// Any JSON number, cut toward zero and held in 0 .. 2^62 before the cast.
qint64 sizeMember(const Json& j) {
  const Json* v = json::find(j, "size");
  if (!v || v->is_null()) return 0;
  if (!v->is_number()) bad("size", "a number");
  if (v->is_number_unsigned()) {
    const auto u = v->get<unsigned long long>();
    return static_cast<qint64>(std::min<unsigned long long>(u, 1ULL << 62));
  }
  if (v->is_number_integer()) return std::clamp<qint64>(v->get<long long>(), 0, qint64(1) << 62);
  const double d = std::trunc(v->get<double>());
  if (!std::isfinite(d) || d <= 0) return d > 0 ? qint64(1) << 62 : 0;
  if (d >= 4.6e18) return qint64(1) << 62;
  return static_cast<qint64>(d);
}
}  // namespace

std::shared_ptr<const QByteArray> foldedText(const QString& text) {
  return std::make_shared<const QByteArray>(text.toLower().toUtf8());
}

LocalFile LocalFile::with_(std::optional<QString> newName, std::optional<QString> newFolder,
                           std::optional<QString> newCategory) const {
  LocalFile out = *this;
  if (newName) out.name = *newName;
  if (newFolder) out.folder = *newFolder;
  if (newCategory) out.category = *newCategory;
  return out;
}

LocalFile& LocalFile::fold() {
  folded = text.isEmpty() ? nullptr : foldedText(text);
  return *this;
}

Json LocalFile::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["mimeType"] = mimeType.toStdString();
  j["size"] = size;
  j["savedAt"] = savedAt.toIso().toStdString();
  j["text"] = text.toStdString();
  j["folder"] = folder.toStdString();
  if (!category.isEmpty()) j["category"] = category.toStdString();
  if (madeByVessio) j["madeByVessio"] = true;
  return j;
}

LocalFile LocalFile::fromJson(const Json& j) {
  if (!j.is_object()) throw std::runtime_error("a record is not an object");
  const Json* id = json::find(j, "id");
  if (!id || !id->is_string()) bad("id", "a text");
  LocalFile f;
  f.id = QString::fromStdString(id->get_ref<const std::string&>());
  f.name = textMember(j, "name", QStringLiteral("file"));
  f.mimeType = textMember(j, "mimeType", QStringLiteral("application/octet-stream"));
  f.size = sizeMember(j);
  const Json* at = json::find(j, "savedAt");
  if (at && !at->is_null() && !at->is_string()) bad("savedAt", "a text");
  if (at && at->is_string()) f.savedAt = IsoStamp::parse(QString::fromStdString(at->get_ref<const std::string&>()));
  if (f.savedAt.isValid()) f.savedAt.at = f.savedAt.at.toLocalTime();
  else f.savedAt = IsoStamp{Clock::instance().now().toLocalTime(), 0};
  f.text = textMember(j, "text", QString());
  f.folder = textMember(j, "folder", QString());
  f.category = textMember(j, "category", QString());
  const Json* mark = json::find(j, "madeByVessio");
  f.madeByVessio = mark && mark->is_boolean() && mark->get<bool>();
  return f;
}

bool LocalFile::operator==(const LocalFile& o) const {
  return id == o.id && name == o.name && mimeType == o.mimeType && size == o.size && savedAt == o.savedAt &&
         text == o.text && folder == o.folder && category == o.category && madeByVessio == o.madeByVessio;
}
