/*
 * Holds a chat's files in memory under lower-cased names and turns what was read from them into
 * text and tables. Each stored file passes through put, which fills the entry list and the name
 * index together; notes are keyed by the same lower-cased name, so the list, the index and the
 * notes must change in step. The lower half works on the notes: a note's JSON is walked for
 * tables, repeated column blocks are unfolded, and the tables are compared with the sheets of the
 * other files. The data check takes rows as JSON, checks them alone and then against the stored
 * files.
 */
#include "agent/audit/work_files.h"

#include "core/utils/json.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

// The header only declares this type, so code that includes the header needs no more than the
// forward declaration of Json.
struct WorkFileStore::Readings {
  QHash<QString, Json> byKey;
};

// Differs from splitName on a leading dot: ".env" has the extension "env" here, but no extension
// when a name is split for numbering.
QString WorkFile::extension() const {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// Either sign is enough, so a picture sent with a general MIME type still counts by its name, and
// one without an extension by its type.
bool WorkFile::isPhoto() const {
  static const QStringList photos = {"jpg", "jpeg", "png", "webp", "heic"};
  return mimeType.startsWith(QStringLiteral("image/")) || photos.contains(extension());
}

namespace {

// Splits at the last "." unless it is the first character: ("notes", "") and (".env", "").
std::pair<QString, QString> splitName(const QString& name) {
  // The dot stays with the second part, so stem + mark + extension puts the name together again:
  // "notes.txt" gives ("notes", ".txt").
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return {name, QString()};
  return {name.left(dot), name.mid(dot)};
}

}  // namespace

WorkFileStore::WorkFileStore() : readings_(std::make_unique<Readings>()) {}
// Defined here because the unique_ptr needs the complete Readings type to delete it.
WorkFileStore::~WorkFileStore() = default;

QList<WorkFile> WorkFileStore::files() const {
  QList<WorkFile> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.append(e.file);
  return out;
}

WorkFileStore::VersionParts WorkFileStore::versionParts(const QString& name) {
  // The mark must stand right before the last extension. "Tally (v2).tar.gz" does not match, as
  // two dots follow the mark, and becomes stem "Tally (v2).tar", version 1, ".gz". The first group
  // is greedy, so of two marks in a row only the last one counts.
  static const QRegularExpression versioned(QStringLiteral("^(.*) \\(v(\\d+)\\)(\\.[^.]*)?$"),
                                            QRegularExpression::DotMatchesEverythingOption);
  const auto m = versioned.match(name);
  if (m.hasMatch()) {
    bool ok = false;
    const qlonglong v = m.captured(2).toLongLong(&ok);
    // A version number past int is taken as the largest one rather than wrapping.
    const int version = ok ? static_cast<int>(std::min<qlonglong>(v, INT_MAX)) : INT_MAX;
    return {m.captured(1), version, m.captured(3)};
  }
  const auto [stem, ext] = splitName(name);
  return {stem, 1, ext};
}

// Expects a key already in lower case; -1 means that no file has the name.
qsizetype WorkFileStore::indexOf(const QString& key) const { return byKey_.value(key, -1); }

// Needed after a removal, which moves every later entry down by one and leaves the old positions
// in the index wrong.
void WorkFileStore::reindex() {
  byKey_.clear();
  for (qsizetype i = 0; i < entries_.size(); ++i) byKey_.insert(entries_[i].key, i);
}

// The returned reference points into entries_, so it holds only until the list changes next.
const WorkFileStore::Entry& WorkFileStore::put(WorkFile file) {
  Entry entry;
  // The keys are taken from the name before the file is moved into the entry further down.
  entry.key = file.fileName.toLower();
  const VersionParts parts = versionParts(file.fileName);
  entry.stemKey = parts.stem.toLower();
  entry.extKey = parts.extension.toLower();
  entry.version = parts.version;
  entry.file = std::move(file);
  qsizetype at = indexOf(entry.key);
  if (at >= 0) {
    // Same key, same place: the index needs no change, and the file keeps its position in the
    // store order.
    entries_[at] = std::move(entry);
  } else {
    at = entries_.size();
    // The index takes the key before the entry is moved from; in the other order it could store an
    // emptied string.
    byKey_.insert(entry.key, at);
    entries_.append(std::move(entry));
  }
  return entries_[at];
}

WorkFile WorkFileStore::add(WorkFile file, bool replace) {
  if (!replace && indexOf(file.fileName.toLower()) >= 0) {
    const auto [stem, ext] = splitName(file.fileName);
    // Some n up to the number of files plus two is always free; the search starts where the
    // last one for this name ended, since numbers below it stay taken until a removal.
    const QString hint = QStringLiteral("c:") + stem.toLower() + u'\x1f' + ext.toLower();
    // The hint only sets where to start; each candidate is still looked up, so a number taken in
    // another way is passed over. With "notes.txt" and "notes (2).txt" stored, a new "notes.txt"
    // becomes "notes (3).txt". The "c:" prefix keeps these counters apart from the "v:" ones of
    // addVersion, and the control character keeps stem and extension from running together.
    for (qsizetype n = std::max<qsizetype>(2, freeFrom_.value(hint, 2));; ++n) {
      const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")") + ext;
      if (indexOf(candidate.toLower()) < 0) {
        file.fileName = candidate;
        freeFrom_.insert(hint, n + 1);
        break;
      }
    }
  }
  // A copy: the keep hook may change the store.
  const Entry entry = put(std::move(file));
  // What was read from the old file does not hold for the new one.
  if (replace) notes_.remove(entry.key);
  // No note goes along, since a file just added has none yet.
  if (keepHook) keepHook(entry.file, std::nullopt);
  return entry.file;
}

// The version mark of the given name is dropped first, so passing "Tally.xlsx" or "Tally
// (v2).xlsx" leads to the same series. With both stored, the result is "Tally (v3).xlsx".
WorkFile WorkFileStore::addVersion(const WorkFile& file, const QByteArray& bytes) {
  const VersionParts parts = versionParts(file.fileName);
  const QString hint = QStringLiteral("v:") + parts.stem.toLower() + u'\x1f' + parts.extension.toLower();
  for (qsizetype n = std::max<qsizetype>(2, freeFrom_.value(hint, 2));; ++n) {
    const QString candidate =
        parts.stem + QStringLiteral(" (v") + QString::number(n) + QStringLiteral(")") + parts.extension;
    if (indexOf(candidate.toLower()) < 0) {
      freeFrom_.insert(hint, n + 1);
      // The candidate was just found to be free, so add keeps the name as it is and does not put a
      // " (2)" behind the version.
      return add(WorkFile{candidate, file.mimeType, bytes});
    }
  }
}

// Meant for an entry without a version mark: the search starts from version 1, and the entry
// itself comes back when no higher one shares its stem and extension. Of two equal versions the
// earlier in store order wins, because only a greater number replaces the best.
const WorkFileStore::Entry& WorkFileStore::latestVersion(const Entry& entry) const {
  const Entry* best = &entry;
  int bestVersion = 1;
  for (const Entry& e : entries_) {
    if (e.version <= bestVersion || e.stemKey != entry.stemKey || e.extKey != entry.extKey) continue;
    best = &e;
    bestVersion = e.version;
  }
  return *best;
}

std::optional<WorkFile> WorkFileStore::find(const QString& name, const QSet<QString>& extensions) const {
  // Extensions are compared without the dot and in lower case, so the set must hold "xlsx" and not
  // ".XLSX".
  auto fits = [&](const Entry& e) { return extensions.isEmpty() || extensions.contains(e.file.extension()); };
  const QString key = name.trimmed().toLower();
  if (!key.isEmpty()) {
    if (const qsizetype at = indexOf(key); at >= 0 && fits(entries_[at])) {
      const Entry& e = entries_[at];
      // "tally.xlsx" leads to "Tally (v3).xlsx" when that is the highest version, while asking for
      // "Tally (v2).xlsx" gives exactly version 2.
      return e.version >= 2 ? e.file : latestVersion(e).file;
    }
    // Going backwards makes the last name to enter the store win; a replaced file keeps its old
    // place and does not count as newer. The test runs both ways: "tally" finds "Tally.xlsx", and
    // so does "the file tally.xlsx please".
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
      const Entry& e = entries_[i];
      if (fits(e) && (e.key.contains(key) || key.contains(e.key))) return e.file;
    }
  }
  // A name that matches nothing still ends here with some file, so a result is no proof that the
  // requested name exists. A caller that needs to know must compare the names.
  for (qsizetype i = entries_.size() - 1; i >= 0; --i)
    if (fits(entries_[i])) return entries_[i].file;
  return std::nullopt;
}

namespace {

QString fileLine(const WorkFile& f) {
  // Rounds up, so a file of 1 byte shows as 1 KB and one of 1025 bytes as 2 KB; only an empty file
  // shows 0.
  const qint64 kb = (static_cast<qint64>(f.bytes.size()) + 1023) / 1024;
  return QStringLiteral("- ") + f.fileName + QStringLiteral(" (") + QString::number(kb) + QStringLiteral(" KB)");
}

}  // namespace

QString WorkFileStore::describe() const {
  QStringList lines;
  for (const Entry& e : entries_) lines.append(fileLine(e.file));
  return lines.join(u'\n');
}

std::optional<QString> WorkFileStore::noteOf(const QString& fileName) const {
  const auto it = notes_.constFind(fileName.toLower());
  if (it == notes_.cend()) return std::nullopt;
  return *it;
}

void WorkFileStore::setNote(const QString& fileName, const QString& note) {
  // A blank note is ignored and does not delete an earlier one.
  if (note.trimmed().isEmpty()) return;
  const QString key = fileName.toLower();
  const qsizetype at = indexOf(key);
  // Notes are kept only for stored files. Otherwise a note could wait under a free name and attach
  // itself to an unrelated file added later.
  if (at < 0) return;
  notes_.insert(key, note);
  if (keepHook) keepHook(entries_[at].file, note);
}

// An unknown name changes nothing. The record of made names is left alone, so wasMade still
// answers true for a removed file.
void WorkFileStore::remove(const QString& fileName) {
  const QString key = fileName.toLower();
  const qsizetype at = indexOf(key);
  if (at < 0) return;
  entries_.removeAt(at);
  notes_.remove(key);
  freeFrom_.clear();  // a freed number is used again
  reindex();
}

void WorkFileStore::clear() {
  entries_.clear();
  byKey_.clear();
  notes_.clear();
  // The counters rest on names that are gone now; kept, they would make numbering in the emptied
  // store start too high.
  freeFrom_.clear();
  readings_->byKey.clear();
}

void WorkFileStore::restore(const WorkFile& file, const std::optional<QString>& note) {
  const Entry& entry = put(file);
  // The saved state wins in both directions: without a saved note, one already held under this
  // name is dropped too.
  if (note && !note->trimmed().isEmpty()) notes_.insert(entry.key, *note);
  else notes_.remove(entry.key);
}

// Reads the notes by the entry's key, so a note counts whatever its content is.
bool WorkFileStore::photosAllRead() const {
  return std::all_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return !e.file.isPhoto() || notes_.contains(e.key); });
}

std::optional<QString> WorkFileStore::contextNote() const {
  if (entries_.isEmpty()) return std::nullopt;
  QString text = QStringLiteral(
      "Files in this chat (they are here: use them by name and never ask the user to attach them again):\n");
  // Each file gets its line first and its note right below, in store order, so the notes of
  // earlier files use up the budget before later ones.
  for (const Entry& e : entries_) {
    text += fileLine(e.file) + u'\n';
    const auto note = notes_.constFind(e.key);
    if (note == notes_.cend()) continue;
    // The budget holds back only the notes: the file lines are never cut.
    const qsizetype room = kContextNoteBudget - text.size();
    // Skips only this note, as a break would also lose the lines of the files that follow. With
    // 15,900 characters written, the room is 100 and the note is left out; with 12,000 it is 4,000
    // and a longer note is cut there; with 2,000 the limit of 6,000 for one note applies.
    if (room < 200) continue;
    text += QStringLiteral("  Already read from it (no need to read it again): ");
    text += note->left(std::min<qsizetype>({note->size(), kContextFileNoteMax, room}));
    text += u'\n';
  }
  // Takes off the last line feed and any white space a cut note ended with.
  qsizetype end = text.size();
  while (end > 0 && text[end - 1].isSpace()) --end;
  text.truncate(end);
  return text;
}

// Unlike file names, these keys are compared exactly, so letter case matters.
std::optional<Json> WorkFileStore::reading(const QString& key) const {
  const auto it = readings_->byKey.constFind(key);
  if (it == readings_->byKey.cend()) return std::nullopt;
  return *it;
}

void WorkFileStore::setReading(const QString& key, const Json& reading) { readings_->byKey.insert(key, reading); }

QString _safeFileName(const QString& name, const QString& extension) {
  // Two to four letters or digits count as an extension: "Report.xlsx" becomes "Report" and
  // "Plan.2024" becomes "Plan", while "Budget 1.2" stays whole because one digit is too short.
  static const QRegularExpression finalExtension(QStringLiteral("\\.[A-Za-z0-9]{2,4}$"));
  QString out = name.trimmed();
  out.remove(finalExtension);
  for (QChar& c : out) {
    // Besides the characters Windows refuses, every other control character goes too:
    // such a name cannot be saved or shown.
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    if (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
  }
  // Trimmed again because replaced characters may now be blanks at the ends: "?Plan?" has become "
  // Plan ".
  out = out.trimmed();
  if (out.isEmpty()) out = QStringLiteral("Kestrove document");
  // The limit applies to the stem alone; the dot and the extension come on top. If a surrogate
  // pair sits at positions 59 and 60, the cut falls before it and 59 units stay.
  if (out.size() > 60) {
    // Never cut a character in two.
    const qsizetype keep = out[59].isHighSurrogate() ? 59 : 60;
    out = out.left(keep).trimmed();
  }
  return out + u'.' + extension;
}

std::optional<QString> officeMimeType(const QString& format) {
  static const QHash<QString, QString> office = {
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"pdf", "application/pdf"},
      {"csv", "text/csv"},
  };
  const auto it = office.constFind(format.toLower());
  // Formats outside the table give no type, so the result also tells whether a format is one of
  // these five.
  if (it == office.cend()) return std::nullopt;
  return *it;
}

std::optional<QString> mimeTypeForName(const QString& name) {
  static const QHash<QString, QString> further = {
      {"png", "image/png"},       {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},     {"webp", "image/webp"},
      {"gif", "image/gif"},       {"txt", "text/plain"},
      {"md", "text/markdown"},    {"json", "application/json"},
      {"zip", "application/zip"}, {"xlsm", "application/vnd.ms-excel.sheet.macroEnabled.12"},
  };
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return std::nullopt;
  // With a dot at the end the extension is empty, is found in neither table, and gives none.
  const QString ext = name.mid(dot + 1).toLower();
  // The office table is asked first, and the second table holds only what it lacks, so no type is
  // written down twice.
  if (auto office = officeMimeType(ext)) return office;
  const auto it = further.constFind(ext);
  if (it == further.cend()) return std::nullopt;
  return *it;
}

std::pair<QString, QString> imageTypeOf(const QByteArray& bytes) {
  // Bytes are compared as unsigned because char may be signed; 137 would then be negative and
  // never match. Input shorter than the signature fails before any byte is read.
  auto startsWith = [&](std::initializer_list<unsigned char> head) {
    if (bytes.size() < static_cast<qsizetype>(head.size())) return false;
    qsizetype i = 0;
    for (unsigned char c : head)
      if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
  };
  if (startsWith({137, 80, 78, 71})) return {"png", "image/png"};
  if (startsWith({71, 73, 70, 56})) return {"gif", "image/gif"};
  // Other formats share the container that WebP uses, so bytes 8 to 11 must name it as well.
  if (startsWith({82, 73, 70, 70}) && bytes.size() >= 12 && bytes.mid(8, 4) == "WEBP") return {"webp", "image/webp"};
  return {"jpg", "image/jpeg"};
}

namespace {

// Decides what may stand in a plain table. A boolean, list or object inside a row makes
// collectWorkFiles look deeper instead of taking the array as a table.
bool isCell(const Json& v) { return v.is_null() || v.is_string() || (v.is_number() && !v.is_boolean()); }

QString workTextOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return QString();
  // Whole numbers are printed straight from their integer form, since a double cannot hold all of
  // them: 9007199254740993 would come out as 9007199254740992.
  if (v.is_number_integer())
    return v.is_number_unsigned() ? QString::number(v.get<quint64>()) : QString::number(v.get<qint64>());
  if (v.is_number()) return DataAudit::cellText(AuditCell(v.get<double>()));
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(v.dump());
}

QStringList strings(const Json& list) {
  QStringList out;
  for (const auto& x : list) out.append(workTextOf(x));
  return out;
}

// Entries that are not arrays are skipped, so a list that is not empty can still give no rows;
// collectWorkFiles tests for that.
QList<QStringList> rowsOf(const Json& list) {
  QList<QStringList> out;
  for (const auto& r : list)
    if (r.is_array()) out.append(strings(r));
  return out;
}

using WorkFileFound = QList<std::pair<QStringList, QList<QStringList>>>;

// Parsing bounds the depth of the note, so this recursion is bounded too.
void collectWorkFiles(const Json& v, WorkFileFound& out) {
  if (v.is_object()) {
    // A usable "rows" list settles the whole object: its other members are not searched, and the
    // table has no headings if "headers" is missing or no array.
    if (const auto rows = v.find("rows"); rows != v.end() && rows->is_array() && !rows->empty()) {
      QList<QStringList> r = rowsOf(*rows);
      if (!r.isEmpty()) {
        const auto h = v.find("headers");
        out.append({h != v.end() && h->is_array() ? strings(*h) : QStringList(), r});
        return;
      }
    }
    if (const auto raw = v.find("raw_text"); raw != v.end() && raw->is_array()) {
      QList<QStringList> rows;
      for (const auto& line : *raw) {
        if (!line.is_string()) continue;
        const QString l = QString::fromStdString(line.get<std::string>());
        if (!l.contains(u'|')) continue;
        // "a | b" gives "a" and "b"; a line framed as "| a | b |" also gives an empty cell at each
        // end.
        QStringList cells = l.split(u'|');
        for (auto& c : cells) c = c.trimmed();
        rows.append(cells);
      }
      // One line with a bar may be ordinary text, so at least two are needed to make a table.
      if (rows.size() >= 2) out.append({QStringList(), rows});
    }
    for (const auto& [key, child] : v.items())
      if (key != "raw_text") collectWorkFiles(child, out);
    return;
  }
  // Ends the recursion for single values. Empty arrays must stop here too, because the all_of
  // tests below hold for them and would add a table without rows.
  if (!v.is_array() || v.empty()) return;
  const bool records = std::all_of(v.begin(), v.end(), [](const Json& x) {
    return x.is_object() && std::all_of(x.begin(), x.end(), [](const Json& y) { return isCell(y); });
  });
  if (records) {
    QStringList header;
    QSet<QString> seen;
    // The heading is the union of the keys in the order they first appear, as records may lack
    // some. [{"a":1},{"a":2,"b":3}] gives the heading a, b and the rows "1", "" and "2", "3".
    for (const auto& rec : v)
      for (const auto& [k, c] : rec.items())
        if (const QString key = QString::fromStdString(k); !seen.contains(key)) {
          seen.insert(key);
          header.append(key);
        }
    QList<QStringList> rows;
    for (const auto& rec : v) {
      QStringList cells;
      for (const QString& h : header) {
        const auto it = rec.find(h.toStdString());
        cells.append(it == rec.end() ? QString() : workTextOf(*it));
      }
      rows.append(cells);
    }
    out.append({header, rows});
    return;
  }
  const bool lists = std::all_of(v.begin(), v.end(), [](const Json& x) {
    return x.is_array() && std::all_of(x.begin(), x.end(), [](const Json& y) { return isCell(y); });
  });
  if (lists) {
    out.append({QStringList(), rowsOf(v)});
    return;
  }
  // A mixed array is no table itself, but its members may hold some.
  for (const auto& child : v) collectWorkFiles(child, out);
}

// A page with several column blocks of the same headings side by side reads as one table
// of the first block's width: all rows of the first block, then those of the second…
void unfold(ReadingTable& t) {
  // Tries the narrowest block first and takes the first width that fits. Headings Date, Sum, Date,
  // Sum with the rows 1,2,3,4 and 5,6 fail at width 1 and fit at width 2, giving 1,2 then 5,6 then
  // 3,4. Without headings no width is tried and the table stays as it is.
  const qsizetype len = t.headers.size();
  for (qsizetype w = 1; w <= len / 2; ++w) {
    if (len % w != 0) continue;
    QStringList group;
    for (qsizetype j = 0; j < w; ++j) group.append(t.headers[j].trimmed().toLower());
    // Blank headings repeat at any width and say nothing about blocks, so they must not cause a
    // split.
    if (std::all_of(group.begin(), group.end(), [](const QString& g) { return g.isEmpty(); })) continue;
    bool repeats = true;
    for (qsizetype j = w; j < len && repeats; ++j) repeats = t.headers[j].trimmed().toLower() == group[j % w];
    if (!repeats) continue;
    QList<QStringList> rows;
    for (qsizetype b = 0; b < len; b += w)
      for (const QStringList& r : t.rows) {
        QStringList part;
        bool any = false;
        for (qsizetype j = b; j < b + w; ++j) {
          // Short rows are filled with empty cells, and a part that is blank throughout is dropped
          // below, so blocks of unequal length leave no empty rows.
          part.append(j < r.size() ? r[j] : QString());
          any = any || !part.last().trimmed().isEmpty();
        }
        if (any) rows.append(part);
      }
    t.headers = t.headers.mid(0, w);
    t.rows = rows;
    return;
  }
}

AuditCell cellOf(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) {
    // An unsigned value above the signed range goes to a double, which is less exact but does not
    // turn negative.
    if (v.is_number_unsigned() && v.get<quint64>() > static_cast<quint64>(LLONG_MAX))
      return static_cast<double>(v.get<quint64>());
    return v.get<qint64>();
  }
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const QString t = QString::fromStdString(v.get<std::string>());
    if (t.isEmpty()) return {};
    return t;
  }
  return QString::fromStdString(v.dump());
}

}  // namespace

QList<ReadingTable> Readings::tablesOf(const QString& fileName, const QString& note) {
  const auto json = json::parse(note);
  if (!json) return {};
  WorkFileFound found;
  collectWorkFiles(*json, found);
  QList<ReadingTable> out;
  for (qsizetype i = 0; i < found.size(); ++i) {
    // Numbers start at 1 and follow the order of discovery, so the first table of "scan.png" has
    // the id "scan.png#t1".
    ReadingTable t{fileName + QStringLiteral("#t") + QString::number(i + 1), found[i].first, found[i].second};
    unfold(t);
    out.append(std::move(t));
  }
  return out;
}

AuditTable FileTools::tableRows(const ReadingTable& table) {
  AuditTable out;
  auto rowOf = [](const QStringList& cells) {
    AuditRow row;
    // Trimming serves only the test for blank; a cell with text keeps its outer spaces.
    for (const auto& c : cells) row.append(c.trimmed().isEmpty() ? AuditCell() : AuditCell(c));
    return row;
  };
  // The heading row is added even when it has no cells, so data always begins at the second row.
  out.append(rowOf(table.headers));
  for (const auto& r : table.rows) out.append(rowOf(r));
  return out;
}

QStringList FileTools::compareStore(const WorkFileStore& store, const QStringList& first,
                                    const QList<DataAudit::SourceFile>& extra) {
  // The extra sources come first among the leading ones, followed by the stored files named in
  // `first`. Those names must match the stored spelling exactly, unlike the lookups in the store.
  QList<DataAudit::SourceFile> leading = extra, others;
  for (const WorkFile& f : store.files()) {
    DataAudit::SourceFile source{f.fileName, {}};
    if (f.isPhoto()) {
      const auto note = store.noteOf(f.fileName);
      // A photo has no sheets of its own: without a note it takes no part, and of its tables only
      // those with headings do.
      if (!note) continue;
      for (const auto& t : Readings::tablesOf(f.fileName, *note))
        if (!t.headers.isEmpty()) source.second.append({QString(), tableRows(t)});
    } else {
      source.second = DataAudit::sheetsOf(f.fileName, f.bytes);
    }
    if (source.second.isEmpty()) continue;
    (first.contains(f.fileName) ? leading : others).append(source);
  }
  if (leading.isEmpty()) return {};
  // The leading sources stand at the front, and their number tells compareFiles where the others
  // begin.
  return DataAudit::compareFiles(leading + others, static_cast<int>(leading.size()));
}

QString FileTools::checkData(const Json& input, const WorkFileStore& store) {
  AuditTable rows;
  if (const Json* r = json::list(input, "rows"))
    for (const auto& row : *r) {
      // An entry that is not a list is left out and does not fail the whole check.
      if (!row.is_array()) continue;
      AuditRow cells;
      for (const auto& c : row) cells.append(cellOf(c));
      rows.append(cells);
    }
  QStringList lines = DataAudit::checkRows(rows);
  // The given rows lead as a source named "the page" with one unnamed sheet, so they are held
  // against the stored files. Without rows nothing would lead, and the comparison is skipped.
  if (!rows.isEmpty()) lines += compareStore(store, {}, {{QStringLiteral("the page"), {{QString(), rows}}}});
  Json out = Json::object();
  Json list = Json::array();
  for (const auto& l : lines) list.push_back(l.toStdString());
  out["data_check"] = list;
  if (lines.isEmpty()) out["note"] = "Nothing wrong found in these rows.";
  return QString::fromStdString(out.dump());
}
