#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/export/report_model.h"
#include "core/files/out_file.h"

class AppLocalizations;
class QWidget;

struct Delivered {
  QString where;  // the saved file's path, or the file name after sharing or printing
  DeliveredHow how;
};
struct DeliveryFailed {
  DeliveryProblem problem;
  std::exception_ptr error;
  QString stack;
  QString errorText() const;
};
struct DeliveryCancelled {};
using DeliveryResult = std::variant<Delivered, DeliveryFailed, DeliveryCancelled>;

// Raised by a platform service that this system does not offer (share on Linux).
class NotImplementedOnPlatform : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One file type offered by a file dialog.
struct FileTypeFilter {
  QString label;  // "PDF", "Images"
  QStringList mimeTypes;
  QStringList extensions;
};

// The platform's file dialogs (plugin "file_dialogs").
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, or none when the dialog was closed.
  virtual QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName, FileTypeFilter type) = 0;
  virtual QCoro::Task<std::optional<QString>> openFile(FileTypeFilter type) = 0;
  // The chosen paths, in order (several at a time where the dialog allows); empty when
  // it was closed. A dialog that chooses one file at a time answers that one.
  virtual QCoro::Task<QList<QString>> openFiles(FileTypeFilter type);
};

// What the print dialog ended with.
struct PrintOutcome {
  bool printed = false;  // false: the dialog was closed
  QString toFile;        // the PDF file written, when the user printed to a file
};

// The platform's print service (plugin "printing").
class PrintService {
 public:
  virtual ~PrintService() = default;
  virtual QCoro::Task<PrintOutcome> printPdf(QString documentName, std::function<QByteArray()> bytes) = 0;
};

// The platform's share sheet (plugin "share"): true when shared, false when dismissed;
// throws NotImplementedOnPlatform where the system has none.
class ShareService {
 public:
  virtual ~ShareService() = default;
  virtual QCoro::Task<bool> shareFile(QString path, QString mimeType, QString shownName, QString subject,
                                      QRectF anchor) = 0;
};

// The one way files leave the app. Every operation returns a result and never throws.
class FileDelivery {
 public:
  virtual ~FileDelivery() = default;

  QCoro::Task<DeliveryResult> save(OutFile file);
  QCoro::Task<DeliveryResult> share(OutFile file, QString subject, std::optional<QRectF> origin = std::nullopt);
  QCoro::Task<DeliveryResult> print(OutFile file);

  static FileDelivery& instance();
  static void setInstance(FileDelivery* delivery);  // nullptr restores the desktop one
  // Records a failure: a debug line and the error reporter under "Files". Replaceable.
  static std::function<void(const QString& error, const QString& stack, const QString& context)> record;
  static QRectF screenCentre();

 protected:
  virtual QCoro::Task<DeliveryResult> saveFile(OutFile file) = 0;
  virtual QCoro::Task<DeliveryResult> shareFile(OutFile file, QRectF anchor, QString subject) = 0;
  virtual QCoro::Task<DeliveryResult> printFile(OutFile file) = 0;
  virtual DeliveryProblem classify(std::exception_ptr error) const = 0;
  virtual QString describeDevice() const = 0;

 private:
  QCoro::Task<DeliveryResult> guard(QString action, OutFile file, std::function<QCoro::Task<DeliveryResult>()> run);
};

// The desktop delivery: files on disk, the platform dialogs through the plugin registry
// (Qt's own dialogs when no plugin is registered).
class IoFileDelivery : public FileDelivery {
 public:
  static QString describeDeviceText();
  // Where share folders go; the system temporary folder unless a test says otherwise.
  static void setTempRoot(std::optional<QString> root);
  DeliveryProblem classify(std::exception_ptr error) const override;

 protected:
  QCoro::Task<DeliveryResult> saveFile(OutFile file) override;
  QCoro::Task<DeliveryResult> shareFile(OutFile file, QRectF anchor, QString subject) override;
  QCoro::Task<DeliveryResult> printFile(OutFile file) override;
  QString describeDevice() const override { return describeDeviceText(); }
};

FileDialogs& fileDialogs();
PrintService& printService();
ShareService& shareService();
FileTypeFilter fileTypeOf(const OutFile& file);

// Outcome texts; none for a share or a print on a printer.
std::optional<QString> deliveredMessage(const AppLocalizations& l, const Delivered& d);
QString failedMessage(const AppLocalizations& l, const DeliveryFailed& f);
// The file a delivery left on this computer (a save, a save instead of a share, a print
// to a file); none after a share or a print on a printer.
std::optional<QString> deliveredFile(const Delivered& d);
// Tells the user the outcome above `context`: where a file went, with Open folder, or
// what failed; nothing for a cancel, a share or a print on a printer.
void showDeliveryOutcome(QPointer<QWidget> context, const DeliveryResult& result);
void showDelivered(QPointer<QWidget> context, const Delivered& delivered);
// Opens the folder that holds `file` in the system's file manager; tells the user
// where the file is when that is not possible.
void openFolderOf(QPointer<QWidget> context, const QString& file);
