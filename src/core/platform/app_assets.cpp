/*
 * Maps an asset key to a file under one root folder and returns its bytes. load() checks the key,
 * informs the observer and reads the disk on every call; read() wraps it and turns the exception
 * into an empty optional.
 */
#include "core/platform/app_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifndef KESTROVE_ASSET_ROOT
#define KESTROVE_ASSET_ROOT ""
#endif

namespace {

std::optional<QString> g_root;
std::function<void(const QString&)> g_observer;

}  // namespace

bool AppAssets::isSafeKey(const QString& assetPath) {
  if (assetPath.isEmpty()) return false;
  // Refuses two dots anywhere, so a harmless name such as "a..b.png" is rejected too.
  if (assetPath.contains(QLatin1String(".."))) return false;
  if (assetPath.contains(QLatin1Char('\\'))) return false;
  if (assetPath.contains(QChar(0))) return false;
  if (assetPath.startsWith(QLatin1Char('/'))) return false;
  // "C:/x" or "c:x" on Windows, and Qt's resource and URL schemes, are absolute too.
  if (assetPath.contains(QLatin1Char(':'))) return false;
  return !QDir::isAbsolutePath(assetPath);
}

// A root that was set wins, then the "data" folder beside the program if it contains "assets",
// then the path compiled in.
QString AppAssets::root() {
  if (g_root) return *g_root;
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
  if (QFile::exists(beside + QStringLiteral("/assets"))) return beside;
  return QString::fromUtf8(KESTROVE_ASSET_ROOT);
}

void AppAssets::setRoot(std::optional<QString> root) { g_root = std::move(root); }

void AppAssets::setReadObserver(std::function<void(const QString&)> observer) { g_observer = std::move(observer); }

QByteArray AppAssets::load(const QString& assetPath) {
  if (!isSafeKey(assetPath)) throw AssetReadError("Refused asset key \"" + assetPath.toStdString() + "\"");
  // Runs before the file is opened, so missing files are reported as well, but refused keys are
  // not.
  if (g_observer) g_observer(assetPath);
  QFile f(QDir(root()).filePath(assetPath));
  if (!f.open(QIODevice::ReadOnly))
    throw AssetReadError("Cannot read asset \"" + assetPath.toStdString() + "\": " + f.errorString().toStdString());
  return f.readAll();
}

std::optional<QByteArray> AppAssets::read(const QString& assetPath) {
  try {
    return load(assetPath);
  } catch (const AssetReadError&) {
    return std::nullopt;
  }
}
