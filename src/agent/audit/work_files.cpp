#include "agent/audit/work_files.h"

#include "core/utils/json.h"

#include <algorithm>

struct WorkFileStore::Readings {
  QHash<QString, Json> byKey;
};

QString WorkFile::extension() const {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool WorkFile::isPhoto() const {
  static const QStringList photos = {"jpg", "jpeg", "png", "webp", "heic"};
  return mimeType.startsWith(QStringLiteral("image/")) || photos.contains(extension());
}

WorkFileStore::WorkFileStore() : readings_(std::make_unique<Readings>()) {}
WorkFileStore::~WorkFileStore() = default;

void WorkFileStore::add(WorkFile file) { files_.append(std::move(file)); }

std::optional<QString> WorkFileStore::noteOf(const QString& fileName) const {
  const auto it = notes_.constFind(fileName.toLower());
  if (it == notes_.cend()) return std::nullopt;
  return *it;
}

void WorkFileStore::setNote(const QString& fileName, const QString& note) {
  if (note.trimmed().isEmpty()) return;
  for (const WorkFile& f : files_) {
    if (f.name.toLower() != fileName.toLower()) continue;
    notes_.insert(fileName.toLower(), note);
    if (vault) vault(f, note);
    return;
  }
}

std::optional<Json> WorkFileStore::reading(const QString& key) const {
  const auto it = readings_->byKey.constFind(key);
  if (it == readings_->byKey.cend()) return std::nullopt;
  return *it;
}

void WorkFileStore::setReading(const QString& key, const Json& reading) { readings_->byKey.insert(key, reading); }

namespace {

QString textOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed();
  if (v.is_null()) return QString();
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number()) return DataAudit::cellText(AuditCell(v.get<double>()));
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(v.dump());
}

// A header that repeats itself across its width (A B A B) folds each row into narrower ones.
void fold(ReadingTable& t) {
  const qsizetype w = t.headers.size();
  for (qsizetype p = 1; p <= w / 2; ++p) {
    if (w % p != 0) continue;
    bool repeats = true;
    for (qsizetype i = p; i < w && repeats; ++i) repeats = t.headers[i] == t.headers[i % p];
    if (!repeats) continue;
    QList<QStringList> rows;
    for (const auto& r : t.rows)
      for (qsizetype at = 0; at < r.size(); at += p) {
        const QStringList part = r.mid(at, p);
        if (std::any_of(part.begin(), part.end(), [](const QString& c) { return !c.isEmpty(); })) rows.append(part);
      }
    t.headers = t.headers.mid(0, p);
    t.rows = rows;
    return;
  }
}

void search(const Json& v, QList<ReadingTable>& out) {
  if (v.is_object()) {
    const auto rows = v.find("rows");
    if (rows != v.end() && rows->is_array() && !rows->empty()) {
      ReadingTable t;
      if (const auto h = v.find("headers"); h != v.end() && h->is_array())
        for (const auto& x : *h) t.headers.append(textOf(x));
      for (const auto& r : *rows) {
        QStringList cells;
        if (r.is_array())
          for (const auto& c : r) cells.append(textOf(c));
        else if (r.is_object())
          for (const auto& [k, c] : r.items()) cells.append(textOf(c));
        else
          cells.append(textOf(r));
        t.rows.append(cells);
      }
      out.append(t);
    }
    for (const auto& [key, child] : v.items()) {
      if (key == "rows" || key == "headers") continue;
      if (key == "raw_text") {
        if (!child.is_array()) continue;
        ReadingTable t;
        for (const auto& line : child) {
          const QString l = textOf(line);
          if (!l.contains(u'|')) continue;
          QStringList cells = l.split(u'|');
          if (!cells.isEmpty() && cells.first().trimmed().isEmpty()) cells.removeFirst();
          if (!cells.isEmpty() && cells.last().trimmed().isEmpty()) cells.removeLast();
          for (auto& c : cells) c = c.trimmed();
          t.rows.append(cells);
        }
        if (!t.rows.isEmpty()) out.append(t);
        continue;
      }
      search(child, out);
    }
    return;
  }
  if (v.is_array()) {
    // A list of records: the keys of the first are the header.
    if (!v.empty() && std::all_of(v.begin(), v.end(), [](const Json& x) { return x.is_object() && !x.contains("rows"); }) &&
        std::all_of(v.begin(), v.end(), [](const Json& x) {
          return std::none_of(x.begin(), x.end(), [](const Json& y) { return y.is_structured(); });
        })) {
      ReadingTable t;
      for (const auto& [k, c] : v.front().items()) t.headers.append(QString::fromStdString(k));
      for (const auto& rec : v) {
        QStringList cells;
        for (const auto& h : t.headers) cells.append(textOf(rec.value(h.toStdString(), Json())));
        t.rows.append(cells);
      }
      out.append(t);
      return;
    }
    for (const auto& child : v) search(child, out);
  }
}

AuditCell cellOf(const Json& v) {
  if (v.is_number_integer()) return v.get<qint64>();
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>();
  const QString t = textOf(v);
  if (t.isEmpty()) return {};
  return t;
}

}  // namespace

QList<ReadingTable> Readings::tablesOf(const QString& fileName, const QString& note) {
  const auto json = json::parse(note);
  if (!json) return {};
  QList<ReadingTable> out;
  search(*json, out);
  for (int i = 0; i < out.size(); ++i) {
    out[i].id = fileName + QStringLiteral("#t") + QString::number(i + 1);
    fold(out[i]);
  }
  return out;
}

AuditTable FileTools::tableRows(const ReadingTable& table) {
  AuditTable out;
  auto rowOf = [](const QStringList& cells) {
    AuditRow row;
    for (const auto& c : cells) row.append(c.trimmed().isEmpty() ? AuditCell() : AuditCell(c.trimmed()));
    return row;
  };
  out.append(rowOf(table.headers));
  for (const auto& r : table.rows) out.append(rowOf(r));
  return out;
}

QStringList FileTools::compareStore(const WorkFileStore& store, const QStringList& first,
                                    const QList<DataAudit::SourceFile>& extra) {
  QList<DataAudit::SourceFile> leading = extra, others;
  QStringList firstLower;
  for (const auto& n : first) firstLower.append(n.toLower());
  for (const WorkFile& f : store.files()) {
    DataAudit::SourceFile source{f.name, {}};
    if (f.isPhoto()) {
      const auto note = store.noteOf(f.name);
      for (const auto& t : Readings::tablesOf(f.name, note.value_or(QString())))
        if (!t.headers.isEmpty()) source.second.append({QString(), tableRows(t)});
    } else {
      source.second = DataAudit::sheetsOf(f.name, f.bytes);
    }
    (firstLower.contains(f.name.toLower()) ? leading : others).append(source);
  }
  if (leading.isEmpty()) return {};
  return DataAudit::compareFiles(leading + others, static_cast<int>(leading.size()));
}

QString FileTools::checkData(const Json& input, const WorkFileStore& store) {
  AuditTable rows;
  if (input.is_object())
    if (const auto r = input.find("rows"); r != input.end() && r->is_array())
      for (const auto& row : *r) {
        if (!row.is_array()) continue;
        AuditRow cells;
        for (const auto& c : row) cells.append(cellOf(c));
        rows.append(cells);
      }
  QStringList lines = DataAudit::checkRows(rows);
  if (!rows.isEmpty()) lines += compareStore(store, {}, {{QStringLiteral("the page"), {{QString(), rows}}}});
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& l : lines) list.push_back(l.toStdString());
  out["data_check"] = list;
  if (lines.isEmpty()) out["note"] = "Nothing wrong found in these rows.";
  return QString::fromStdString(out.dump());
}
