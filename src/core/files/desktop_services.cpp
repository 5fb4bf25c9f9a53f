// Qt's own dialogs, used when the program registered no plugin of its own.

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "core/files/file_delivery.h"
#include "core/platform/plugin_registry.h"

namespace {

QString nameFilter(const FileTypeFilter& type) {
  QStringList globs;
  for (const QString& e : type.extensions) globs << QStringLiteral("*.") + e;
  if (globs.isEmpty()) return {};
  return type.label + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QWidget* dialogParent() { return QApplication::activeWindow(); }

class QtFileDialogs final : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName, FileTypeFilter type) override {
    QPointer<QFileDialog> d = new QFileDialog(dialogParent());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->selectFile(suggestedName);
    if (const QString f = nameFilter(type); !f.isEmpty()) d->setNameFilter(f);
    d->open();
    auto closing = qCoro(d.data(), &QDialog::finished);
    const int code = co_await closing;
    if (!d || code != QDialog::Accepted || d->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return d->selectedFiles().first();
  }
  QCoro::Task<std::optional<QString>> openFile(FileTypeFilter type) override {
    QPointer<QFileDialog> d = new QFileDialog(dialogParent());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    if (const QString f = nameFilter(type); !f.isEmpty()) d->setNameFilter(f);
    d->open();
    auto closing = qCoro(d.data(), &QDialog::finished);
    const int code = co_await closing;
    if (!d || code != QDialog::Accepted || d->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return d->selectedFiles().first();
  }
  QCoro::Task<QList<QString>> openFiles(FileTypeFilter type) override {
    QPointer<QFileDialog> d = new QFileDialog(dialogParent());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFiles);
    if (const QString f = nameFilter(type); !f.isEmpty()) d->setNameFilter(f);
    d->open();
    auto closing = qCoro(d.data(), &QDialog::finished);
    const int code = co_await closing;
    if (!d || code != QDialog::Accepted) co_return QList<QString>{};
    co_return d->selectedFiles();
  }
};

// Pages rendered by Qt PDF onto the chosen printer.
class QtPrintService final : public PrintService {
 public:
  QCoro::Task<bool> printPdf(QString documentName, std::function<QByteArray()> bytes) override {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(documentName);
    QPointer<QPrintDialog> d = new QPrintDialog(printer.get(), dialogParent());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    auto closing = qCoro(d.data(), &QDialog::finished);
    const int code = co_await closing;
    if (code != QDialog::Accepted) co_return false;
    QByteArray data = bytes();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.status() != QPdfDocument::Status::Ready) throw std::runtime_error("the PDF does not load for printing");
    QPainter p;
    if (!p.begin(printer.get())) throw std::runtime_error("the printer does not start");
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    for (int i = 0; i < doc.pageCount(); ++i) {
      if (i > 0) printer->newPage();
      const QSizeF pts = doc.pagePointSize(i);
      const qreal scale = std::min(page.width() / pts.width(), page.height() / pts.height());
      const QSize px((pts * scale).toSize());
      const QImage img = doc.render(i, px);
      p.drawImage(QRect(QPoint(0, 0), px), img);
    }
    p.end();
    co_return true;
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
