#include "single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

int RaiseRequestReader::feed(const QByteArray& bytes) {
  if (overflowed_) return 0;
  pending_ += bytes;
  int raises = 0;
  qsizetype end;
  while ((end = pending_.indexOf('\n')) >= 0) {
    raises += isRaise(pending_.left(end));
    pending_.remove(0, end + 1);
  }
  if (pending_.size() > kMaxLine) {
    overflowed_ = true;
    pending_.clear();
  }
  return raises;
}

int RaiseRequestReader::finish() {
  const int raises = overflowed_ || pending_.isEmpty() ? 0 : isRaise(pending_);
  pending_.clear();
  return raises;
}

void SingleInstance::answerRaiseRequests(QLocalServer* server) {
  connect(server, &QLocalServer::newConnection, this, [this, server] {
    while (QLocalSocket* s = server->nextPendingConnection()) {
      // The request may already be buffered, or the peer gone, by the time the
      // connection is taken: read what is there now, and whatever follows.
      auto reader = std::make_shared<RaiseRequestReader>();
      auto answer = [this](int raises) {
        for (int i = 0; i < raises; ++i) emit raiseRequested();
      };
      auto take = [s, reader, answer] {
        answer(reader->feed(s->readAll()));
        if (reader->overflowed()) s->abort();
      };
      auto finish = [s, reader, answer, take] {
        take();
        answer(reader->finish());
        s->deleteLater();
      };
      connect(s, &QLocalSocket::readyRead, this, take);
      connect(s, &QLocalSocket::disconnected, this, finish);
      take();
      if (s->state() == QLocalSocket::UnconnectedState) finish();
    }
  });
}
