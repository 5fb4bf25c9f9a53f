/*
 * Carries out the calls on the user's file store and on the chat's photos, and returns JSON
 * written for the model to act on. Stored files are reached through AppStorePorts, and an opened
 * file is copied into the chat's WorkFileStore, where the other file tools find it. Photos go
 * through a replaceable DocumentReader, and each successful reading is kept as the photo's note;
 * the notes are then turned into tables, audited and summarised. The work store is a raw pointer
 * used after awaits, so it has to outlive the task.
 */
#include "agent/tools/file_store_tools.h"

#include "agent/audit/data_audit.h"
#include "agent/audit/work_files.h"
#include "agent/tasks/task_sheet.h"
#include "agent/bridge/store_ports.h"
#include "core/ai/gemini_service.h"
#include "core/runtime/time_limit.h"
#include "core/utils/json.h"

#include <stdexcept>

namespace {

// A file may be in both places, giving ["device","cloud"]; with neither flag set the array is
// empty.
Json whereOf(const StoredFile& f) {
  Json where = Json::array();
  if (f.onDevice) where.push_back("device");
  if (f.inCloud) where.push_back("cloud");
  return where;
}

// Handed to withTimeLimit as the failure for an expired wait. Where the caller reports errors, the
// text ends up in the reply through errorText, as in "Could not read: timed out".
std::exception_ptr timedOut() { return std::make_exception_ptr(std::runtime_error("timed out")); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Dispatches on "action": save and search return early, open and list share the listing below, and
// an unrecognised action is answered as a list. A null work store still allows list and search,
// while save and open answer with an error.
QCoro::Task<Json> myFiles(Json input, WorkFileStore* work) {
  const AppStorePorts& store = AppStorePorts::instance();
  // The three ports are required together, so a store that lacks one of them refuses even the
  // actions that do not use it.
  if (!store.list || !store.search || !store.add) co_return Json{{"error", "The file store is not available."}};
  const QString action = json::textOr(input, "action", QStringLiteral("list"));
  // "file_name" stands in when "query" is missing, so a file to open can be named by either field.
  QString query = json::text(input, "query").value_or(json::textOr(input, "file_name")).trimmed();

  if (action == QLatin1String("save")) {
    const QString name = json::textOr(input, "file_name");
    // The name is checked for blanks first, so find is not asked for an empty name, and a missing
    // chat gives the same error as an unknown file.
    const std::optional<WorkFile> file = work && !name.trimmed().isEmpty() ? work->find(name) : std::nullopt;
    if (!file) co_return Json{{"error", "No such file in this chat."}};
    auto adding = store.add(file->fileName, file->bytes, file->mimeType, json::textOr(input, "where"));
    const StoredFile saved = co_await adding;
    // The flags come from the record the store returned, so the model hears where the file ended
    // up and not where it asked for it to go.
    co_return Json{{"saved", json::toStd(file->fileName)}, {"on_device", saved.onDevice}, {"in_cloud", saved.inCloud}};
  }

  if (action == QLatin1String("search")) {
    auto searching = store.search(query, MyFilesTool::kSearchHits);
    const std::vector<StoreHit> hits = co_await searching;
    Json matches = Json::array();
    for (const StoreHit& h : hits) {
      Json m{{"name", json::toStd(h.file.name)}};
      // The snippet key is left out when there is no text, so the model does not take an empty
      // snippet for content.
      if (!h.snippet.isEmpty()) m["snippet"] = json::toStd(h.snippet);
      m["where"] = whereOf(h.file);
      matches.push_back(std::move(m));
    }
    Json out{{"query", json::toStd(query)}, {"matches", matches}};
    if (hits.empty()) out["note"] = "Nothing in the Zephyl matches. Answer from the chat, or ask the user.";
    else
      out["next"] =
          "Use what the snippets say and name the file. To read a whole file, call my_files open with its name.";
    co_return out;
  }

  auto listing = store.list();
  const StoreListing all = co_await listing;
  // Both sides are lowercased, so "bop" finds "BOP-test.xlsx". An empty needle lets every file
  // through, which is how a plain list shows the whole store. Indexes are kept, not copies,
  // because all.files stays in this coroutine's frame to the end.
  const QString needle = query.toLower();
  std::vector<std::size_t> matching;
  for (std::size_t i = 0; i < all.files.size(); ++i)
    if (needle.isEmpty() || all.files[i].name.toLower().contains(needle)) matching.push_back(i);

  if (action == QLatin1String("open")) {
    // A name containing the query wins, the first in the store's order. The store's own best guess
    // is asked only when no name contains it, and its index is checked against the list before
    // use.
    std::optional<std::size_t> pick;
    if (!matching.empty()) pick = matching.front();
    else if (all.best) pick = all.best(query);
    if (!pick || *pick >= all.files.size())
      co_return Json{{"error", json::toStd(QStringLiteral("No file in the Zephyl matches %1.").arg(quoted(query)))}};
    // Refers into the listing, which lives in the coroutine frame and so stays valid while the
    // bytes are awaited below.
    const StoredFile& f = all.files[*pick];
    // Shared by the check on the record and the check on the bytes. A record without a way to
    // fetch its bytes gets this answer too, and that has to be ruled out before f.bytes() is
    // called.
    const auto tooLarge = [&f] {
      return Json{
          {"error", json::toStd(QStringLiteral("%1 is larger than 20 MB, too large to open in the chat. Ask the user "
                                               "for a smaller file or for the part that is needed.")
                                    .arg(quoted(f.name)))}};
    };
    // The recorded size is checked before anything is read, the bytes again after: a record
    // can be wrong, and the chat must never hold more than an attachment may.
    if (f.size > MyFilesTool::kMaxOpenBytes || !f.bytes) co_return tooLarge();
    if (!work) co_return Json{{"error", "There is no chat to open the file into."}};
    auto reading = f.bytes();
    const QByteArray bytes = co_await reading;
    if (bytes.size() > MyFilesTool::kMaxOpenBytes) co_return tooLarge();
    work->add(WorkFile{f.name, f.mimeType, bytes}, true);
    co_return Json{{"opened", json::toStd(f.name)}, {"next", "Use read_file or edit_spreadsheet on it."}};
  }

  Json files = Json::array();
  // Stops at kListed entries, so 120 matches give the first 50.
  for (std::size_t i = 0; i < matching.size() && i < std::size_t(MyFilesTool::kListed); ++i) {
    const StoredFile& f = all.files[matching[i]];
    Json entry{{"name", json::toStd(f.name)}, {"size", json::toStd(f.sizeText)}};
    // The first ten characters of the ISO text are the day; the time is cut off. A missing or
    // invalid date leaves the key out.
    if (f.date && f.date->isValid()) entry["date"] = json::toStd(f.date->toString(Qt::ISODate).left(10));
    entry["where"] = whereOf(f);
    files.push_back(std::move(entry));
  }
  // "total" counts the whole store, whatever the query or the cap left in "files".
  co_return Json{{"total", all.files.size()}, {"files", files}};
}

}  // namespace

// The task is awaited inside the try because an exception from any of the store's awaits surfaces
// at that co_await. A StoreError becomes a reply with its code; other exceptions pass on to the
// caller.
QCoro::Task<Json> MyFilesTool::run(Json input, WorkFileStore* work) {
  try {
    auto running = myFiles(std::move(input), work);
    co_return co_await running;
  } catch (const StoreError& e) {
    co_return Json{{"error", json::toStd(e.message())}, {"code", json::toStd(e.code())}};
  }
}

// Asks for three hits and keeps those that score at least 1.0 and have a snippet. Catching
// everything means that a slow or failing store costs the answer its context, not the answer
// itself.
QCoro::Task<QString> MyFilesTool::storeContext(QString query) {
  const AppStorePorts& store = AppStorePorts::instance();
  if (!store.search) co_return QString();
  try {
    auto limited = withTimeLimit(store.search(query, 3), kContextWait, timedOut);
    const std::vector<StoreHit> hits = co_await limited;
    QStringList lines;
    for (const StoreHit& h : hits)
      if (h.score >= 1.0 && !h.snippet.isEmpty())
        lines << QLatin1Char('[') + h.file.name + QStringLiteral("] ") + h.snippet;
    // The cut is by characters, so the last line may end in the middle of a snippet.
    co_return lines.join(QLatin1Char('\n')).left(3000);
  } catch (...) {
    co_return QString();
  }
}

// ---- document data

namespace {

// An optional inside a function, so that it can be emptied and filled again: instance() builds the
// gateway's reader on first use and again after a reset.
std::optional<DocumentReader>& readerSlot() {
  static std::optional<DocumentReader> reader;
  return reader;
}

// The lambdas look the service up when called and hold nothing of it, so building the reader does
// not touch the service.
DocumentReader gatewayReader() {
  DocumentReader r;
  r.available = [] { return GeminiService::instance().isAvailable(); };
  r.readKind = [](QString base64, QString mimeType, QString kind) -> QCoro::Task<Json> {
    // extractFromImage takes the kind before the mime type, the reverse of readKind's own order.
    // All three are QStrings, so a mix-up here would still compile.
    auto reading = GeminiService::instance().extractFromImage(std::move(base64), std::move(kind), std::move(mimeType));
    co_return co_await reading;
  };
  r.readTable = [](QString base64, QString mimeType, QString instruction) -> QCoro::Task<Json> {
    auto reading =
        GeminiService::instance().extractWith(std::move(base64), std::move(mimeType), std::move(instruction), 16384);
    co_return co_await reading;
  };
  return r;
}

// Rethrows the stored exception to get at its type, which lets a catch-all handler still report
// the message of a std::exception.
QString errorText(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

DocumentReader& DocumentReader::instance() {
  if (!readerSlot()) readerSlot() = gatewayReader();
  return *readerSlot();
}

// Destroys the reader that instance() handed out by reference, so no run may be in progress, as
// run keeps that reference across its awaits.
void DocumentReader::resetForTesting() { readerSlot().reset(); }

// The reply to this prompt is stored as the photo's note, from which Readings::tablesOf later
// takes the tables, so a change to the JSON shape asked for here reaches that step too.
const QString& DocumentDataTool::tablePrompt() {
  static const QString prompt = QStringLiteral(
      "Extract the data on this page (photo, scan or PDF) into clean tables.\n"
      "Return JSON only:\n"
      "{\"handwritten\": boolean, \"title\": string, \"sections\": [{\"heading\": string, \"table\": "
      "{\"headers\": [string], \"rows\": [[string]]}}]}\n"
      "\n"
      "- \"handwritten\" is true if the values or most text are written by hand.\n"
      "- Copy every value EXACTLY as written: same digits and decimals, fractions, units and spelling. Never round,\n"
      "  convert or correct. Unreadable values: [?].\n"
      "- Label and value fields (a form header, a signature block) become a two-column table with the headers "
      "\"Field\" and \"Value\", one row per field, in reading order.\n"
      "- Each data table keeps its own column headers and every row that has data; skip rows that are entirely empty.\n"
      "- Strings only in cells. No markdown, no explanations — only the JSON object.");
  return prompt;
}

// A named file is the sole candidate: if it is missing or not a photo the list is empty, with no
// other work file put in its place. Without a name, photos that have no note come first.
QList<WorkFile> DocumentDataTool::photosToRead(const WorkFileStore& work, const QString& fileName) {
  if (!fileName.trimmed().isEmpty()) {
    const std::optional<WorkFile> f = work.find(fileName);
    if (f && f->isPhoto()) return {*f};
    return {};
  }
  QList<WorkFile> photos, unread;
  for (const WorkFile& f : work.files()) {
    if (!f.isPhoto()) continue;
    photos << f;
    if (!work.noteOf(f.fileName)) unread << f;
  }
  // Takes the last kPhotosPerCall of them: with 6 unread, mid(2) gives the last four, and once
  // those have notes the next call gets the other two. With 3 unread the start is held at 0 and
  // all three are taken.
  if (!unread.isEmpty()) return unread.mid(std::max<qsizetype>(0, unread.size() - kPhotosPerCall));
  // Everything has been read, so the last photo is returned and run answers it from its note
  // without another reading.
  if (!photos.isEmpty()) return {photos.last()};
  return {};
}

// Works in two ways. With work photos it reads or reuses each one, then checks the collected
// values together; without them it reads the chat's latest picture alone.
QCoro::Task<Json> DocumentDataTool::run(Json input, WorkFileStore* work, std::optional<ChatImage> latestImage) {
  const QString type = json::textOr(input, "document_type", QStringLiteral("kill_sheet"));
  const DocumentReader& reader = DocumentReader::instance();
  const bool available = reader.available && reader.available();
  const QList<WorkFile> photos = work ? photosToRead(*work, json::textOr(input, "file_name")) : QList<WorkFile>{};

  if (photos.isEmpty()) {
    if (!latestImage) co_return Json{{"error", "No image found in the conversation. Ask the user to attach one."}};
    if (!available)
      co_return Json{{"error",
                      "Vision extraction is not available. Falling back to your own vision — but read each table row "
                      "carefully and ask the user to confirm."}};
    // This picture is not a work file, so its reading is not kept as a note: it gets no tables or
    // data check, and a repeated call reads it again.
    try {
      auto reading =
          withTimeLimit(reader.readKind(latestImage->base64, latestImage->mimeType, type), kKindWait, timedOut);
      const Json data = co_await reading;
      co_return Json{{"status", "extracted"},
                     {"document_type", json::toStd(type)},
                     {"data", data},
                     {"next_action",
                      "Present the extracted_fields to the user in a clean table. List any warnings clearly. "
                      "Ask the user to confirm or correct each section BEFORE creating tanks or filling sheets."}};
    } catch (...) {
      co_return Json{
          {"error", json::toStd(QStringLiteral("Extraction failed: ") + errorText(std::current_exception()))},
          {"fallback", "Read the image yourself row by row and ask the user to confirm."}};
    }
  }

  if (!available)
    co_return Json{{"error", "Vision extraction is not available. Read the photos yourself, row by row."}};
  Json entries = Json::array();
  QStringList names;
  for (const WorkFile& photo : photos) {
    names << photo.fileName;
    // A photo read before costs no second reading. Its "data" is the note's text, while a fresh
    // reading below puts in the JSON value itself.
    if (const std::optional<QString> note = work->noteOf(photo.fileName)) {
      entries.push_back(
          Json{{"file", json::toStd(photo.fileName)}, {"data", json::toStd(*note)}, {"read_before", true}});
      continue;
    }
    const QString base64 = QString::fromLatin1(photo.bytes.toBase64());
    // A photo recorded under a type that is not image/... is sent as JPEG, so the reader gets an
    // image type in every case.
    const QString mime =
        photo.mimeType.startsWith(QStringLiteral("image/")) ? photo.mimeType : QStringLiteral("image/jpeg");
    // The try sits inside the loop, so one unreadable photo becomes an error entry and the others
    // are still read. A failed photo gets no note and counts as unread in the next call.
    try {
      const bool table = type == QLatin1String("table");
      auto reading = table ? withTimeLimit(reader.readTable(base64, mime, tablePrompt()), kTableWait, timedOut)
                           : withTimeLimit(reader.readKind(base64, mime, type), kKindWait, timedOut);
      const Json data = co_await reading;
      // The photo may have left the chat while it was read.
      work->setNote(photo.fileName, json::dump(data));
      entries.push_back(Json{{"file", json::toStd(photo.fileName)}, {"data", data}});
    } catch (...) {
      entries.push_back(
          Json{{"file", json::toStd(photo.fileName)},
               {"error", json::toStd(QStringLiteral("Could not read: ") + errorText(std::current_exception()))}});
    }
  }

  // Built from the notes and not from the entries, so photos read now and photos read earlier are
  // treated alike. A photo whose reading failed has no note and adds no table.
  QList<ReadingTable> tables;
  for (const QString& name : names)
    if (const std::optional<QString> note = work->noteOf(name)) tables += Readings::tablesOf(name, *note);
  QStringList check;
  // A table without headers is left out of the audit but still appears in the summaries below.
  for (const ReadingTable& t : tables)
    if (!t.headers.isEmpty()) check += DataAudit::report({{QString(), DataAudit::audit(FileTools::tableRows(t))}});
  check += FileTools::compareStore(*work, names, {});

  Json out{{"status", "extracted"}, {"document_type", json::toStd(type)}, {"files", entries}};
  if (!check.isEmpty()) {
    Json lines = Json::array();
    for (const QString& l : check) lines.push_back(json::toStd(l));
    out["data_check"] = lines;
  }
  QString next = QStringLiteral(
      "Do the user's task with this data now. Check the values against each other; flag doubtful ones in your result "
      "(a "
      "warning column or note) instead of asking. Never ask the user to re-attach these photos or retype their "
      "values.");
  // The reference hint is added only when there is a table to refer to, with the first table's id
  // as the example: an id of "t1" gives values_from "t1:<column>".
  if (!tables.isEmpty()) {
    Json summaries = Json::array();
    for (const ReadingTable& t : tables) summaries.push_back(json::toStd(readingSummary(t)));
    out["tables"] = summaries;
    next += QStringLiteral(
                " Put these values into files by reference (values_from \"%1:<column>\", columns_from, table_from) "
                "instead of typing them.")
                .arg(tables.first().id);
  }
  out["next_action"] = json::toStd(next);
  co_return out;
}
