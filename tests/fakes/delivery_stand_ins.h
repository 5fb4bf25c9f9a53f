#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/files/file_delivery.h"
#include "core/platform/plugin_registry.h"

// Platform services for delivery tests: the save dialog answers with a path in a
// temporary folder (or is closed), prints go to a PDF file, and there is no share sheet.
struct DialogStandIn final : FileDialogs {
  std::optional<QString> answer;
  QString lastSuggested;
  FileTypeFilter lastType;
  int opened = 0;
  QCoro::Task<std::optional<QString>> saveLocation(QString suggestedName, FileTypeFilter type) override {
    ++opened;
    lastSuggested = suggestedName;
    lastType = type;
    std::optional<QString> a = answer;  // a copy: GCC 12 moves from a co_returned member
    co_return a;
  }
  QCoro::Task<std::optional<QString>> openFile(FileTypeFilter type) override {
    ++opened;
    lastType = type;
    std::optional<QString> a = answer;  // a copy: GCC 12 moves from a co_returned member
    co_return a;
  }
  // The paths the open dialog answers with when several may be chosen; unset: as openFile.
  std::optional<QList<QString>> answers;
  bool failOpen = false;
  QCoro::Task<QList<QString>> openFiles(FileTypeFilter type) override {
    if (failOpen) throw std::runtime_error("the file dialog broke");
    if (!answers) co_return co_await FileDialogs::openFiles(type);
    ++opened;
    lastType = type;
    QList<QString> a = *answers;  // a copy: GCC 12 moves from a co_returned member
    co_return a;
  }
};

struct PrintStandIn final : PrintService {
  QString output;       // where the printed PDF goes; empty: the dialog is closed
  bool toFile = false;  // the user chose to print to a file (output) rather than a printer
  QString lastName;
  QCoro::Task<PrintOutcome> printPdf(QString documentName, std::function<QByteArray()> bytes) override {
    lastName = documentName;
    if (output.isEmpty()) co_return PrintOutcome{};
    QFile f(output);
    f.open(QIODevice::WriteOnly);
    f.write(bytes());
    co_return PrintOutcome{true, toFile ? output : QString()};
  }
};

struct ShareStandIn final : ShareService {
  bool available = false;
  bool accept = true;
  bool fail = false;
  QString sharedPath;
  QCoro::Task<bool> shareFile(QString path, QString, QString, QString, QRectF) override {
    if (!available) throw NotImplementedOnPlatform("no share sheet");
    if (fail) throw std::runtime_error("the share sheet broke");
    sharedPath = path;
    co_return accept;
  }
};

struct DeliveryStandIns {
  std::shared_ptr<DialogStandIn> dialogs = std::make_shared<DialogStandIn>();
  std::shared_ptr<PrintStandIn> printer = std::make_shared<PrintStandIn>();
  std::shared_ptr<ShareStandIn> share = std::make_shared<ShareStandIn>();
  QTemporaryDir folder;
  QTemporaryDir temp;  // the system temporary folder, for share folders
  DeliveryStandIns() {
    PluginRegistry::instance().add<FileDialogs>(QStringLiteral("file_dialogs"), dialogs);
    PluginRegistry::instance().add<PrintService>(QStringLiteral("printing"), printer);
    PluginRegistry::instance().add<ShareService>(QStringLiteral("share"), share);
    IoFileDelivery::setTempRoot(temp.path());
  }
  ~DeliveryStandIns() {
    PluginRegistry::instance().clear();
    IoFileDelivery::setTempRoot(std::nullopt);
  }
  QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
};
