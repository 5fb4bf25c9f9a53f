#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// The raise requests in the bytes a later copy sends, which may arrive in pieces: each
// whole line "raise" is one request. A peer that sends a long run without a line end is
// not a copy of this program and is cut off.
class RaiseRequestReader {
 public:
  static constexpr qsizetype kMaxLine = 256;
  // The requests completed by these bytes.
  int feed(const QByteArray& bytes);
  // The peer closed: a last line without its line end counts too.
  int finish();
  bool overflowed() const { return overflowed_; }

 private:
  static int isRaise(const QByteArray& line) { return line.trimmed() == "raise" ? 1 : 0; }
  QByteArray pending_;
  bool overflowed_ = false;
};

// One running copy per user. The first copy holds the lock for its whole life and
// listens; a later copy asks it to restore and raise its window, then exits.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `key` names the lock; by default one per user.
  explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Result { First, AlreadyRunning };
  Result acquire();

  static QString defaultKey();

 signals:
  void raiseRequested();

 private:
  // Emits raiseRequested for every "raise" a later copy sends to `server`.
  void answerRaiseRequests(QLocalServer* server);
  struct Impl;
  QString key_;
  std::unique_ptr<Impl> impl_;
};
