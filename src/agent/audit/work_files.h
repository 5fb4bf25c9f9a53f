#pragma once

// The files of the current assistant chat: what the user attached, what came from the file
// store or the chat engine, and what the file tools made. Beside the files the store keeps a
// read-out note per file (what was already read out of it), the names of the files that
// create_file made, and a cache of page readings; it writes the context note that tells the
// model which files exist and what was read from them. Names are compared in lower case.

#include "agent/audit/data_audit.h"

#include "core/ai/aichat_engine.h"
#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One file of the current chat: an attachment or a tool's output. Never changed once made;
// the bytes are shared with whoever holds a copy.
struct WorkFile {
  QString fileName;
  QString mimeType;
  QByteArray bytes;

  // The lower-cased text after the last ".", "" without one.
  QString extension() const;
  bool isPhoto() const;
};

class WorkFileStore {
 public:
  WorkFileStore();
  ~WorkFileStore();
  WorkFileStore(const WorkFileStore&) = delete;
  WorkFileStore& operator=(const WorkFileStore&) = delete;

  // The files in store order: the order in which each name first went in.
  QList<WorkFile> files() const;
  bool isEmpty() const { return entries_.isEmpty(); }
  qsizetype size() const { return entries_.size(); }

  // Stores the file and gives it back as stored. Without `replace` a name already in the
  // store gets " (2)", " (3)"… before its extension; with it the old file of that name
  // gives way (keeping its place) and so does its note.
  WorkFile add(WorkFile file, bool replace = false);
  // The next free version of the file's name (" (v2)", " (v3)"… from 2 up) with the bytes.
  WorkFile addVersion(const WorkFile& file, const QByteArray& bytes);
  // An exact name (its latest version, unless a version was named), else the newest file
  // whose name contains the text or lies inside it, else the newest file; only files whose
  // extension is in `extensions` fit (any file when empty). None only when nothing fits.
  std::optional<WorkFile> find(const QString& name, const QSet<QString>& extensions = {}) const;
  // "- name (n KB)" per file, joined by line feeds.
  QString describe() const;

  // The read-out note (a JSON text for photos and PDFs) by file name.
  std::optional<QString> noteOf(const QString& fileName) const;
  // Stores a note that is not blank for a file the store holds and hands both to the keep
  // hook; anything else does nothing.
  void setNote(const QString& fileName, const QString& note);
  void remove(const QString& fileName);
  // Files, notes and cached readings go; the names of made files stay.
  void clear();
  // A saved chat's file and note, put back as they were saved: no renaming, no keep hook.
  void restore(const WorkFile& file, const std::optional<QString>& note);
  // Every photo has a note (true without photos).
  bool photosAllRead() const;
  // The file list with the notes for the model, within its budget; none without files.
  std::optional<QString> contextNote() const;

  // Names of the files create_file stored in this chat.
  void markMade(const QString& fileName) { madeNames_.insert(fileName.toLower()); }
  bool wasMade(const QString& fileName) const { return madeNames_.contains(fileName.toLower()); }

  // Keeps a file (with its note when there is one) in the chat's file vault; installed by
  // the assistant service and called without waiting.
  std::function<void(const WorkFile&, const std::optional<QString>& note)> keepHook;

  // Page readings by key ("data:" or "layout:" and the file name), as long as the store.
  std::optional<Json> reading(const QString& key) const;
  void setReading(const QString& key, const Json& reading);

  // A name's parts for versions: ("Tally", 3, ".xlsx") for "Tally (v3).xlsx", version 1
  // for a name without a version mark.
  struct VersionParts {
    QString stem;
    int version = 1;
    QString extension;
  };
  static VersionParts versionParts(const QString& name);

 private:
  struct Entry {
    WorkFile file;
    QString key;      // the lower-cased name
    QString stemKey;  // the lower-cased stem and extension of its version parts
    QString extKey;
    int version = 1;
  };
  qsizetype indexOf(const QString& key) const;
  const Entry& latestVersion(const Entry& entry) const;
  void reindex();
  // Stores `file` under its name, in the place of a file of that name if there is one.
  const Entry& put(WorkFile file);

  QList<Entry> entries_;
  QHash<QString, qsizetype> byKey_;
  QHash<QString, QString> notes_;
  QSet<QString> madeNames_;
  // Per clash or version name, the lowest number that may be free.
  QHash<QString, qsizetype> freeFrom_;
  struct Readings;
  std::unique_ptr<Readings> readings_;
};

// The context note's bounds: the whole note's budget before each file note, and one note.
inline constexpr int kContextNoteBudget = 16000;
inline constexpr int kContextFileNoteMax = 6000;

// A name for a made file: trimmed, a short final extension dropped, characters file names
// cannot hold made blanks, at most 60 characters ("Kestrove document" when nothing is
// left), then "." and the extension.
QString _safeFileName(const QString& name, const QString& extension);
// The office formats (xlsx, docx, pptx, pdf, csv) and their MIME types.
std::optional<QString> officeMimeType(const QString& format);
// The MIME type by the name's extension; none for unknown ones.
std::optional<QString> mimeTypeForName(const QString& name);
// (extension, MIME type) of a picture by its first bytes; JPEG when nothing else fits.
std::pair<QString, QString> imageTypeOf(const QByteArray& bytes);

namespace Readings {
// The tables of a read-out note: maps with "rows" (and their "headers"), lines with "|" in
// a "raw_text" list, lists of records and lists of rows; ids are the file name, "#t" and the
// number. Column blocks that repeat side by side are unfolded. None when the note is no JSON.
QList<ReadingTable> tablesOf(const QString& fileName, const QString& note);
}  // namespace Readings

namespace FileTools {
// The header row then the rows; a blank cell (empty or white space) becomes empty, other
// cells stay as they are.
AuditTable tableRows(const ReadingTable& table);
// The check_data tool: the JSON text of {"data_check": [...]} (with "note" when empty).
QString checkData(const Json& input, const WorkFileStore& store);
// The differences between the chat's files, the extra sources and the files named in
// `first` leading; none when nothing leads.
QStringList compareStore(const WorkFileStore& store, const QStringList& first,
                         const QList<DataAudit::SourceFile>& extra);
}  // namespace FileTools
