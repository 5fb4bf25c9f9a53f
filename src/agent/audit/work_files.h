#pragma once

// The chat's work files as the data audit and the document check use them: the files with
// their read-out notes and the page readings cache, the tables read from notes, and the
// check_data tool with its comparison against the chat's files.

#include "agent/audit/data_audit.h"

#include "core/ai/aichat_engine.h"
#include "core/utils/json_fwd.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One file of the current chat: an attachment or a tool's output.
struct WorkFile {
  QString name;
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

  void add(WorkFile file);
  const QList<WorkFile>& files() const { return files_; }

  // The read-out note (a JSON text) by the lower-cased file name.
  std::optional<QString> noteOf(const QString& fileName) const;
  // Stores a note that is not blank for a file the store holds, and hands the file with
  // its note to the vault; anything else does nothing.
  void setNote(const QString& fileName, const QString& note);
  // The chat's file vault: told of every note stored.
  std::function<void(const WorkFile&, const QString& note)> vault;

  // Page readings by key ("data:" or "layout:" and the file name), as long as the store.
  std::optional<Json> reading(const QString& key) const;
  void setReading(const QString& key, const Json& reading);

 private:
  QList<WorkFile> files_;
  QHash<QString, QString> notes_;
  struct Readings;
  std::unique_ptr<Readings> readings_;
};

namespace Readings {
// The tables of a read-out note: maps with "rows" (and their "headers"), lines with "|" in
// a "raw_text" list, and lists of records; ids are the file name, "#t" and the number.
QList<ReadingTable> tablesOf(const QString& fileName, const QString& note);
}  // namespace Readings

namespace FileTools {
// The header row then the rows, each cell trimmed, a blank cell empty.
AuditTable tableRows(const ReadingTable& table);
// The check_data tool: the JSON text of {"data_check": [...]} (with "note" when empty).
QString checkData(const Json& input, const WorkFileStore& store);
// The differences between the chat's files, the extra files and those named in `first`
// leading; none when nothing leads.
QStringList compareStore(const WorkFileStore& store, const QStringList& first,
                         const QList<DataAudit::SourceFile>& extra);
}  // namespace FileTools
