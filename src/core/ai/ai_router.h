#pragma once

#include "core/runtime/change_notifier.h"

#include <QObject>
#include <QString>

// One answer of the AI router as it arrives: pieces of text, then the end or a failure.
// Cancelling stops it: nothing is delivered afterwards.
class AiAnswer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void cancel() = 0;

 signals:
  void piece(const QString& text);
  void failed(const QString& message);
  void finished();
};

// The simple AI chat's router: the online flag (from the platform's connectivity) and the
// question-and-answer call. Registered by the root view when the AI clients exist; until then
// there is none, and the chat screen answers with its connection message.
class AiRouter : public ChangeNotifier {
  Q_OBJECT
 public:
  using ChangeNotifier::ChangeNotifier;
  virtual bool isOnline() const = 0;
  // A new answer for the question, owned by `parent`. May throw when the question cannot be
  // sent at all.
  virtual AiAnswer* ask(const QString& text, QObject* parent) = 0;

  static AiRouter* registered();
  static void setRegistered(AiRouter* router);  // not owned; nullptr removes it
  static ChangeNotifier& registration();
};
