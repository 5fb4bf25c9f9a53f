#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file or a text that the operating system handed to the app, waiting to be saved in
// the file store.
struct SharedItem {
  QString name;
  QString mimeType;
  std::optional<QString> path;  // a shared file on disk
  std::optional<QString> text;  // a shared text, when no file was shared

  // The file's bytes (a file error throws), else the text as UTF-8 ("" without one).
  QByteArray bytes() const;
  bool operator==(const SharedItem&) const = default;
};
