#pragma once

// Turning a picked, dropped, photographed or stored file into an attachment of the next
// message: photos made smaller, the size checked, the bytes kept as Base64 with a MIME
// type from the extension and, for documents, the text the model reads.

#include "core/ai/engine_early_uploads.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

inline constexpr qint64 kMaxAttachmentBytes = 20LL * 1024 * 1024;
inline constexpr int kMaxPlainTextChars = 60000;
// Office documents and workbooks give at most this much text; a bigger one is cut.
inline constexpr int kMaxDocumentChars = 1000000;
inline constexpr int kWorkbookMaxRows = 1048576;

// The part after the last "." lower-cased; a name without "." is its own extension.
QString attachmentExtension(const QString& name);
// The last part of a path (after the last "/" or "\").
QString attachmentFileName(const QString& path);
// The Base64, the MIME type and the extracted text (or note) of a file; never fails. Pure:
// safe on a worker thread.
AttachedFile buildAttachedFile(const QString& name, const QByteArray& bytes);
// One XML part of a ZIP document as text: paragraphs as line breaks, tags gone, runs of
// blanks as one; none for no such part or no archive. Cut at kMaxDocumentChars.
std::optional<QString> extractZipXml(const QByteArray& bytes, const QString& path);
// The slides' text in slide order under "— Slide n —" headers; none when there is none.
std::optional<QString> extractPptxText(const QByteArray& bytes);
// Each sheet's rows, cells joined by tabs, blank rows left out, "=== name ===" headers
// when there are several sheets; none when the workbook cannot be read.
std::optional<QString> workbookText(const QByteArray& bytes);
// A text longer than `cap` keeps its first `cap` characters, a line break and
// "[…truncated]".
QString capText(QString text, int cap);

// A file to attach: a path read when it is handled, or bytes already in memory (a camera
// photo, a file of the store).
struct PickedFile {
  QString path;
  QString name{};  // when empty, the last part of the path
  std::optional<QByteArray> bytes{};
};

// The panel's files in flight: the names still being read and the attachments waiting for
// the next message. Reading, Base64 and text extraction run on the thread pool, one file
// after another; a name always leaves the loading list, whatever happens to its file.
class AttachmentIntake : public QObject {
  Q_OBJECT
 public:
  using Shrinker = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray)>;
  using Notice = std::function<void(const QString& text)>;

  explicit AttachmentIntake(QObject* parent = nullptr);

  const QStringList& loadingNames() const { return loading_; }
  const QList<AttachedFile>& pending() const { return pending_; }
  bool loading() const { return !loading_.isEmpty(); }

  // The default shrinks photos on the thread pool; the notice shows a snack bar.
  void setShrinker(Shrinker shrinker) { shrink_ = std::move(shrinker); }
  void setNotice(Notice notice) { notice_ = std::move(notice); }
  // Called after each attachment is added (the panel tells the service its draft changed).
  void setOnAdded(std::function<void()> added) { added_ = std::move(added); }

  // Reads the files one after another into pending attachments.
  QCoro::Task<void> addFiles(QList<PickedFile> files);
  // Photo shrinking and the size check; none (after a notice) for a file too big.
  QCoro::Task<std::optional<AttachedFile>> attachmentFrom(QString name, QByteArray bytes);
  // Files whose bytes come from elsewhere (the file store): their names go in the
  // loading list now; `take` adds one (or nothing), `finish` removes the next name.
  void beginLoading(const QStringList& names);
  void finishOneLoading();
  void addPending(const AttachedFile& file);
  void removePending(const QString& id);
  // Hands the pending attachments over (the message is sent) and forgets them.
  QList<AttachedFile> takePending();
  // The failure text of a file, as its snack bar shows it.
  static QString failedText(const QString& name);
  static QString tooBigText(const QString& name);

 signals:
  void changed();

 private:
  QCoro::Task<std::optional<AttachedFile>> processFile(PickedFile file);
  void removeLoading(const QString& name);
  void notify(const QString& text);
  QStringList loading_;
  QList<AttachedFile> pending_;
  Shrinker shrink_;
  Notice notice_;
  std::function<void()> added_;
};
