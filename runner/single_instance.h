#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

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
