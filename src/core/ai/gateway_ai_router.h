#pragma once

#include "core/ai/ai_router.h"
#include "core/platform/connectivity.h"

// The simple AI chat's router over the AI gateway client: it follows the platform's
// connectivity (online until told otherwise, and online without a connectivity service)
// and answers each question through GeminiService::ask. The root view makes one and
// registers it for its lifetime.
class GatewayAiRouter final : public AiRouter {
  Q_OBJECT
 public:
  explicit GatewayAiRouter(QObject* parent = nullptr);
  ~GatewayAiRouter() override;

  bool isOnline() const override { return online_; }
  // Checks the connection again first (listeners hear of a change before the question
  // goes on). Offline, or with nobody signed in, the answer fails at once (after the
  // caller has connected to it) and nothing is sent.
  AiAnswer* ask(const QString& text, QObject* parent) override;

 private:
  void setOnline(bool online);
  Connectivity* connectivity_ = nullptr;
  Connectivity::ListenerId listener_ = 0;
  bool online_ = true;
};
