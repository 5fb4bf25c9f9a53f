#pragma once

#include "core/platform/url_launcher.h"

#include <QList>
#include <QUrl>

// Opens nothing: remembers every address it was asked to open and answers `works`, so a
// test can stand for a machine without a browser or mail client.
class RecordingUrlLauncher final : public UrlLauncher {
 public:
  bool works = true;
  QList<QUrl> opened;
  bool open(const QUrl& url) override {
    opened << url;
    return works;
  }
};
