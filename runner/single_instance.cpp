#include "single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

void SingleInstance::answerRaiseRequests(QLocalServer* server) {
  connect(server, &QLocalServer::newConnection, this, [this, server] {
    while (QLocalSocket* s = server->nextPendingConnection()) {
      // The request may already be buffered (or the peer gone) by the time the
      // connection is taken: read what is there now, and whatever follows.
      auto take = [this, s] {
        if (s->readAll().contains("raise")) emit raiseRequested();
      };
      connect(s, &QLocalSocket::readyRead, this, take);
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      take();
    }
  });
}
