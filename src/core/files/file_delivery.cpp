#include "core/files/file_delivery.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>
#include <QWindow>

#include "core/auth/app_owner.h"
#include "core/config/external_links.h"
#include "core/diagnostics/error_reporter.h"
#include "core/files/desktop_writer.h"
#include "core/l10n/app_strings.h"
#include "core/platform/plugin_registry.h"
#include "core/utils/error_text.h"
#include "core/widgets/app_feedback.h"
#include "l10n/export_sheet_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/reports_texts.h"

QString DeliveryFailed::errorText() const { return ::errorText(error); }

namespace {

FileDelivery* g_delivery = nullptr;
std::optional<QString> g_tempRoot;

}  // namespace

std::function<void(const QString&, const QString&, const QString&)> FileDelivery::record =
    [](const QString& error, const QString& stack, const QString& context) {
      qDebug().noquote() << "File delivery failed: " + error + " (" + context + ")";
      ErrorReporter::report(error, stack.isEmpty() ? std::nullopt : std::optional<QString>(stack),
                            QStringLiteral("Files"), context);
    };

FileDelivery& FileDelivery::instance() {
  if (g_delivery) return *g_delivery;
  static IoFileDelivery desktop;
  return desktop;
}

void FileDelivery::setInstance(FileDelivery* delivery) { g_delivery = delivery; }

QRectF FileDelivery::screenCentre() {
  try {
    const auto windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty() && windows.first()) {
      const QSizeF s = windows.first()->size();
      if (s.width() > 0 && s.height() > 0) return QRectF(s.width() / 2 - 0.5, s.height() / 2 - 0.5, 1, 1);
    }
  } catch (...) {
  }
  return QRectF(0, 0, 1, 1);
}

QCoro::Task<DeliveryResult> FileDelivery::guard(QString action, OutFile file,
                                                std::function<QCoro::Task<DeliveryResult>()> run) {
  if (AppOwner::isGuest()) {
    auto err = std::make_exception_ptr(std::logic_error("Taking files out of the app needs an account."));
    co_return DeliveryFailed{DeliveryProblem::needsAccount, err, {}};
  }
  DeliveryResult result = DeliveryCancelled{};
  try {
    auto running = run();
    result = co_await running;
  } catch (...) {
    const auto err = std::current_exception();
    result = DeliveryFailed{classify(err), err, {}};
  }
  if (const auto* f = std::get_if<DeliveryFailed>(&result)) {
    try {
      const QString context = action + QLatin1Char(' ') + file.extension() + QLatin1Char(' ') +
                              QString::number(file.bytes.size()) + QStringLiteral(" bytes, ") + enumName(f->problem) +
                              QStringLiteral(", ") + describeDevice();
      if (record) record(f->errorText(), f->stack, context);
    } catch (...) {
    }
  }
  co_return result;
}

QCoro::Task<DeliveryResult> FileDelivery::save(OutFile file) {
  // Tasks are built outside the co_await expression: GCC 12 mishandles temporaries there.
  auto task = guard(QStringLiteral("save"), file, [this, file]() { return saveFile(file); });
  co_return co_await task;
}

QCoro::Task<DeliveryResult> FileDelivery::share(OutFile file, QString subject, std::optional<QRectF> origin) {
  const QRectF anchor = origin ? *origin : screenCentre();
  auto task = guard(QStringLiteral("share"), file,
                    [this, file, anchor, subject]() { return shareFile(file, anchor, subject); });
  co_return co_await task;
}

QCoro::Task<DeliveryResult> FileDelivery::print(OutFile file) {
  auto task = guard(QStringLiteral("print"), file, [this, file]() { return printFile(file); });
  co_return co_await task;
}

QString IoFileDelivery::describeDeviceText() {
  return QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
}

void IoFileDelivery::setTempRoot(std::optional<QString> root) { g_tempRoot = std::move(root); }

DeliveryProblem IoFileDelivery::classify(std::exception_ptr error) const {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const DesktopWriteException& e) {
    return e.problem();
  } catch (const FileSystemError& e) {
    return DesktopWriter::problemOf(e.code());
  } catch (const NotImplementedOnPlatform&) {
    return DeliveryProblem::unsupported;
  } catch (...) {
  }
  return DeliveryProblem::unknown;
}

FileTypeFilter fileTypeOf(const OutFile& file) {
  const QString ext = file.extension();
  FileTypeFilter f;
  f.label = ext.toUpper();
  f.mimeTypes = {file.mimeType};
  if (!ext.isEmpty()) f.extensions = {ext};
  return f;
}

QCoro::Task<DeliveryResult> IoFileDelivery::saveFile(OutFile file) {
  auto asking = fileDialogs().saveLocation(file.name, fileTypeOf(file));
  const auto chosen = co_await asking;
  if (!chosen || chosen->isEmpty()) co_return DeliveryCancelled{};
  const QString path = DesktopWriter::withExtension(*chosen, file.extension());
  DesktopWriter::write(path, file.bytes);
  co_return Delivered{path, DeliveredHow::saved};
}

QCoro::Task<DeliveryResult> IoFileDelivery::shareFile(OutFile file, QRectF anchor, QString subject) {
  const QString folder = DesktopWriter::freshShareFolder(g_tempRoot.value_or(QDir::tempPath()));
  // The name is made safe again here: a caller's name could hold "../" or separators.
  const QString path = QDir(folder).filePath(safeFileName(file.name));
  bool shared = false;
  bool unsupported = false;
  try {
    DesktopWriter::write(path, file.bytes);
    auto sharing = shareService().shareFile(path, file.mimeType, file.name, subject, anchor);
    shared = co_await sharing;
  } catch (const NotImplementedOnPlatform&) {
    unsupported = true;
  } catch (...) {
    // A share that failed leaves nothing behind in the share folder.
    QFile::remove(path);
    QDir().rmdir(folder);
    throw;
  }
  if (unsupported) {
    // Nothing of the share is kept when it falls back to saving.
    QFile::remove(path);
    QDir().rmdir(folder);
    auto saving = saveFile(file);
    const DeliveryResult saved = co_await saving;
    if (const auto* d = std::get_if<Delivered>(&saved)) co_return Delivered{d->where, DeliveredHow::savedInstead};
    co_return saved;
  }
  if (!shared) co_return DeliveryCancelled{};
  co_return Delivered{file.name, DeliveredHow::shared};
}

QCoro::Task<DeliveryResult> IoFileDelivery::printFile(OutFile file) {
  const QByteArray bytes = file.bytes;
  auto printing = printService().printPdf(file.name, [bytes] { return bytes; });
  const PrintOutcome printed = co_await printing;
  if (!printed.printed) co_return DeliveryCancelled{};
  if (!printed.toFile.isEmpty()) co_return Delivered{printed.toFile, DeliveredHow::printedToFile};
  co_return Delivered{file.name, DeliveredHow::printed};
}

std::optional<QString> deliveredMessage(const AppLocalizations& l, const Delivered& d) {
  switch (d.how) {
    case DeliveredHow::saved:
    case DeliveredHow::savedInstead: return reportExportTexts(l).exportSavedTo(d.where);
    case DeliveredHow::downloaded: return reportsTexts(l).exportDownloaded(d.where);
    case DeliveredHow::sharedInstead: return reportsTexts(l).exportSharedInstead();
    case DeliveredHow::printedToFile: return exportSheetTexts(l).exportPrintedToFile(d.where);
    case DeliveredHow::shared:
    case DeliveredHow::printed: return std::nullopt;
  }
  return std::nullopt;
}

QString failedMessage(const AppLocalizations& l, const DeliveryFailed& f) {
  switch (f.problem) {
    case DeliveryProblem::fileInUse: return reportsTexts(l).exportFailInUse();
    case DeliveryProblem::noPermission: return reportsTexts(l).exportFailNoPermission();
    case DeliveryProblem::noSpace: return reportsTexts(l).exportFailNoSpace();
    case DeliveryProblem::blocked: return reportsTexts(l).exportFailBlocked(QStringLiteral("Kestrove"));
    case DeliveryProblem::needsAccount: return reportsTexts(l).exportFailNeedsAccount();
    case DeliveryProblem::unsupported:
    case DeliveryProblem::unknown: return reportsTexts(l).exportFailUnknown();
  }
  return reportsTexts(l).exportFailUnknown();
}

std::optional<QString> deliveredFile(const Delivered& d) {
  switch (d.how) {
    case DeliveredHow::saved:
    case DeliveredHow::savedInstead:
    case DeliveredHow::printedToFile: return d.where;
    default: return std::nullopt;
  }
}

namespace {
// A path inside a sentence keeps its own order in a right-to-left sentence (no leading
// "/" thrown to the far end): isolated, in the system's own separators.
QString shownPath(const QString& path) { return QChar(0x2068) + QDir::toNativeSeparators(path) + QChar(0x2069); }
}  // namespace

void openFolderOf(QPointer<QWidget> context, const QString& file) {
  const QString folder = QFileInfo(file).absolutePath();
  if (ExternalLinks::openFolder(folder)) return;
  AppFeedback::showError(context, exportSheetTexts(AppStrings::current()).exportFolderNotOpened(shownPath(folder)));
}

void showDelivered(QPointer<QWidget> context, const Delivered& delivered) {
  const AppLocalizations& l = AppStrings::current();
  const bool onDisk = deliveredFile(delivered).has_value();
  std::optional<QString> text =
      deliveredMessage(l, Delivered{onDisk ? shownPath(delivered.where) : delivered.where, delivered.how});
  if (!text) return;
  // A share that saved instead says why the user was asked where to save.
  if (delivered.how == DeliveredHow::savedInstead)
    text = exportSheetTexts(l).exportNoShareSheet() + QLatin1Char('\n') + *text;
  if (const auto file = deliveredFile(delivered)) {
    const QString path = *file;
    AppFeedback::showSuccessAction(context, *text, exportSheetTexts(l).exportOpenFolder(),
                                   [context, path] { openFolderOf(context, path); });
    return;
  }
  AppFeedback::showSuccess(context, *text);
}

void showDeliveryOutcome(QPointer<QWidget> context, const DeliveryResult& result) {
  if (!context) return;
  if (const auto* d = std::get_if<Delivered>(&result)) {
    showDelivered(context, *d);
  } else if (const auto* f = std::get_if<DeliveryFailed>(&result)) {
    AppFeedback::showError(context, failedMessage(AppStrings::current(), *f));
  }
}
