#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

// A failed read of a shipped file: its key was refused, or the file is missing or unreadable.
class AssetReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Files shipped with the app in the program's data folder, read by their asset key
// ("assets/fonts/pdf/...", "assets/academy/catalog.json"). Every reader of shipped files
// goes through here, so the refusal of keys that would leave the data folder lives once.
class AppAssets {
 public:
  // The bytes of an asset, or none when the key is refused or the file cannot be read.
  static std::optional<QByteArray> read(const QString& assetPath);
  // The same, failing with AssetReadError whose text names the key and the reason.
  static QByteArray load(const QString& assetPath);
  // Whether a key stays inside the data folder: relative, forward slashes only, no "..",
  // no empty key and no NUL.
  static bool isSafeKey(const QString& assetPath);
  // The folder that holds "assets/"; the build's data folder unless set (tests).
  static QString root();
  static void setRoot(std::optional<QString> root);
  // Tests watch which files are really read (a cache must not read twice).
  static void setReadObserver(std::function<void(const QString&)> observer);
};
