#pragma once

#include "core/ai/ai_router.h"
#include "core/ai/assistant_entry.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

// The assistant service as the dashboard's banner sees it: records what it was asked.
class FakeAssistantEntry final : public AssistantEntry {
 public:
  FakeAssistantEntry() { AssistantEntry::setRegistered(this); }
  ~FakeAssistantEntry() override { AssistantEntry::setRegistered(nullptr); }
  bool showDashboardBanner() const override { return banner; }
  void setBanner(bool on) {
    banner = on;
    notifyChanged();
  }
  void openPanel() override {
    ++panelOpened;
    calls << QStringLiteral("openPanel");
  }
  void sendMessage(const QString& text) override { calls << QStringLiteral("send:") + text; }

  bool banner = true;
  int panelOpened = 0;
  QStringList calls;
};

// One answer the test drives by hand.
class FakeAiAnswer final : public AiAnswer {
 public:
  using AiAnswer::AiAnswer;
  void cancel() override {
    cancelled = true;
    if (onCancel) onCancel();
  }
  void give(const QString& text) {
    if (!cancelled) emit piece(text);
  }
  void fail(const QString& message) {
    if (!cancelled) emit failed(message);
  }
  void end() {
    if (!cancelled) emit finished();
  }
  bool cancelled = false;
  std::function<void()> onCancel;
};

// The AI router: the online flag and the questions asked, each answer kept for the test.
class FakeAiRouter final : public AiRouter {
 public:
  FakeAiRouter() { AiRouter::setRegistered(this); }
  ~FakeAiRouter() override { AiRouter::setRegistered(nullptr); }
  bool isOnline() const override { return online; }
  void setOnline(bool on) {
    if (on == online) return;
    online = on;
    notifyChanged();
  }
  AiAnswer* ask(const QString& text, QObject* parent) override {
    questions << text;
    if (throwOnAsk) throw std::runtime_error("the question could not be sent");
    auto* a = new FakeAiAnswer(parent);
    a->onCancel = [this] { ++cancels; };
    answers.push_back(a);
    if (!online) {
      // As the router does offline: the stream ends with its connection error.
      QMetaObject::invokeMethod(
          a, [a] { a->fail(QStringLiteral("Kestrove AI needs an internet connection.")); }, Qt::QueuedConnection);
    }
    return a;
  }
  FakeAiAnswer* last() const { return answers.empty() ? nullptr : answers.back().data(); }

  bool online = true;
  bool throwOnAsk = false;
  int cancels = 0;
  QStringList questions;
  std::vector<QPointer<FakeAiAnswer>> answers;
};
