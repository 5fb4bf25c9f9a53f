// Qt's own dialogs, used when the program registered no plugin of its own.

#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <algorithm>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "core/files/desktop_writer.h"
#include "core/files/file_delivery.h"
#include "core/files/out_file.h"
#include "core/platform/plugin_registry.h"
#include "core/widgets/open_dialog.h"

namespace {

QString nameFilter(const FileTypeFilter& type) {
  QStringList globs;
  for (const QString& e : type.extensions) globs << QStringLiteral("*.") + e;
  if (globs.isEmpty()) return {};
  return type.label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QWidget* dialogParent() { return QApplication::activeWindow(); }

// Where the file dialogs open: the folder last chosen in this run, else the user's
// documents folder, else home (never the folder the program was started from).
QString& lastFolder() {
  static QString folder;
  return folder;
}
QString startFolder() {
  if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

// Keeps the push buttons of one of Qt's own dialogs wide enough for their whole text, with
// room to spare: under the app's padded buttons Qt sizes them to the measured text alone,
// and a right-to-left text drawn a little wider than measured ("إلغاء") loses its end.
class RoomyButtons : public QObject {
 public:
  static constexpr int kSlack = 16, kLeast = 96;
  explicit RoomyButtons(QDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::LanguageChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::FontChange)
      fit(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  static void fit(QWidget* dialog) {
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
      for (QAbstractButton* b : box->buttons()) {
        b->setMinimumWidth(std::max(kLeast, b->sizeHint().width() + kSlack));
      }
  }
};

// Qt's own file dialog, the same on every system (and the one the tests drive); it is
// deleted once closed.
QFileDialog* fileDialog(QFileDialog::AcceptMode mode, QFileDialog::FileMode files, const FileTypeFilter& type) {
  auto* d = new QFileDialog(dialogParent());
  d->setObjectName(QStringLiteral("file-dialog"));
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAttribute(Qt::WA_DeleteOnClose);
  new RoomyButtons(d);
  d->setAcceptMode(mode);
  d->setFileMode(files);
  d->setDirectory(startFolder());
  if (const QString f = nameFilter(type); !f.isEmpty()) d->setNameFilter(f);
  return d;
}

// The files chosen when the dialog was accepted; empty when it was closed.
QCoro::Task<QStringList> chosenFiles(QFileDialog* d) {
  auto chosen = std::make_shared<QStringList>();
  auto closing = openDialog(d, [d, chosen](int result) {
    if (result == QDialog::Accepted) *chosen = d->selectedFiles();
  });
  co_await closing;
  if (!chosen->isEmpty()) lastFolder() = QFileInfo(chosen->first()).absolutePath();
  co_return *chosen;
}

class QtFileDialogs final : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName, FileTypeFilter type) override {
    QFileDialog* d = fileDialog(QFileDialog::AcceptSave, QFileDialog::AnyFile, type);
    if (!suggestedName.isEmpty()) d->selectFile(suggestedName);
    auto asking = chosenFiles(d);
    const QStringList files = co_await asking;
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
  }
  QCoro::Task<std::optional<QString>> openFile(FileTypeFilter type) override {
    auto asking = chosenFiles(fileDialog(QFileDialog::AcceptOpen, QFileDialog::ExistingFile, type));
    const QStringList files = co_await asking;
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
  }
  QCoro::Task<QList<QString>> openFiles(FileTypeFilter type) override {
    auto asking = chosenFiles(fileDialog(QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, type));
    const QStringList files = co_await asking;
    co_return files;
  }
};

// Pages rendered by Qt PDF onto the chosen printer. "Print to File (PDF)" of the whole
// document, once, writes the document itself: its text stays text and nothing is lost to
// a raster.
class QtPrintService final : public PrintService {
 public:
  QCoro::Task<PrintOutcome> printPdf(QString documentName, std::function<QByteArray()> bytes) override {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(documentName);
    // With no printer installed the dialog can only print to a file: it offers one named
    // after the document, in the folder the file dialogs open in.
    if (QPrinterInfo::availablePrinters().isEmpty())
      printer->setOutputFileName(QDir(startFolder()).filePath(safeFileName(documentName)));
    auto* d = new QPrintDialog(printer.get(), dialogParent());
    d->setObjectName(QStringLiteral("print-dialog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    new RoomyButtons(d);
    auto closing = openDialog(d);
    const int code = co_await closing;
    if (code != QDialog::Accepted) co_return PrintOutcome{};
    const QByteArray data = bytes();
    const QString file = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    if (!file.isEmpty()) lastFolder() = QFileInfo(file).absolutePath();
    if (!file.isEmpty() && printer->printRange() == QPrinter::AllPages && printer->copyCount() <= 1) {
      DesktopWriter::write(file, data);
      co_return PrintOutcome{true, file};
    }
    render(*printer, data);
    co_return PrintOutcome{true, file};
  }

 private:
  static void render(QPrinter& printer, QByteArray data) {
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready) throw std::runtime_error("the PDF does not load for printing");
    // The pages the dialog asked for (1-based), within the document.
    int first = 1;
    int last = doc.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
      first = std::max(first, printer.fromPage());
      last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter p;
    if (!p.begin(&printer)) throw std::runtime_error("the printer does not start");
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int i = first - 1; i < last; ++i) {
      if (i > first - 1) printer.newPage();
      const QSizeF pts = doc.pagePointSize(i);
      const qreal scale = std::min(page.width() / pts.width(), page.height() / pts.height());
      const QSize px((pts * scale).toSize());
      const QImage img = doc.render(i, px);
      p.drawImage(QRect(QPoint(0, 0), px), img);
    }
    p.end();
  }
};

class NoShareSheet final : public ShareService {
 public:
  QCoro::Task<bool> shareFile(QString, QString, QString, QString, QRectF) override {
    throw NotImplementedOnPlatform("this system has no share sheet");
    co_return false;
  }
};

}  // namespace

QCoro::Task<QList<QString>> FileDialogs::openFiles(FileTypeFilter type) {
  const std::optional<QString> one = co_await openFile(std::move(type));
  co_return one ? QList<QString>{*one} : QList<QString>{};
}

FileDialogs& fileDialogs() {
  if (auto* p = PluginRegistry::instance().get<FileDialogs>()) return *p;
  static QtFileDialogs qt;
  return qt;
}

PrintService& printService() {
  if (auto* p = PluginRegistry::instance().get<PrintService>()) return *p;
  static QtPrintService qt;
  return qt;
}

ShareService& shareService() {
  if (auto* p = PluginRegistry::instance().get<ShareService>()) return *p;
  static NoShareSheet none;
  return none;
}
