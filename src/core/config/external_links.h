#pragma once

#include <QUrl>

// Opens an address in the user's browser or mail client through the registered
// launcher. Answers whether it opened; false without a launcher, and for any address
// UrlLauncher::allows refuses (plain http to loopback passes in emulator mode only).
namespace ExternalLinks {
bool open(const QUrl& url);
// Shows an existing local folder in the system's file manager through the same launcher;
// false without one, or when `folder` is not a folder.
bool openFolder(const QString& folder);
}  // namespace ExternalLinks
