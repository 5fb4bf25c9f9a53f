#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

// A stand-in of the file store's eight cloud functions for tests against the emulators.
// It serves HTTP on a free port of 127.0.0.1 from its own thread and acts on the
// emulators as their administrator ("Bearer owner"): it writes the file records
// ("user_files/<uid>/files", status "ready" once confirmed), the folder and category
// lists ("user_files/<uid>") and the share records ("brain_shares"), and removes
// storage objects. Every call must carry a valid ID token of the Auth emulator.
//
// What it checks, as the real server must: the caller's token; that a file, folder
// or share belongs to the caller; for an opened share that it is not stopped, not
// expired and, when limited to an e-mail address, that the caller signed in with it;
// and that a "view" link hands out only the bytes the app shows inline (pictures and
// text), never others. The bytes of a shared file come from a one-time address of its
// own ("/blob/…?sig=…"). The functions emulator serves the same functions with the
// same answers (tests/cloud/emulator/functions/index.js, the local backend's); the file
// store's cloud tests run on both.
class FilesFunctions {
 public:
  struct Emulators {
    QString projectId, bucket;
    int auth = 0, firestore = 0, storage = 0;
    QByteArray key;  // the sealed backend's, which every call to the emulators carries
  };
  explicit FilesFunctions(Emulators emulators);
  ~FilesFunctions();
  FilesFunctions(const FilesFunctions&) = delete;
  FilesFunctions& operator=(const FilesFunctions&) = delete;

  QString origin() const;
  // "<function> <status>" of every call so far, in order.
  QStringList calls() const;
  // The public address links are made on.
  static inline const QString kLinkBase = QStringLiteral("https://kestrove.example");

  class Worker;

 private:
  QThread thread_;
  Worker* worker_ = nullptr;
  quint16 port_ = 0;
};
