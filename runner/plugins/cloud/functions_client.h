#pragma once

#include "core/platform/cloud_functions.h"
#include "core/platform/cloud_session.h"
#include "plugins/cloud/cloud_config.h"
#include "plugins/cloud/http_transport.h"

// Callable cloud functions: POST {"data": ...} to the function's address with the
// signed-in user's ID token (none without a user); {"result": ...} comes back, or
// {"error": {"status", "message"}}.
class FunctionsClient final : public CloudFunctions {
 public:
  FunctionsClient(CloudConfig config, HttpTransport& http, CloudSession& session)
      : config_(std::move(config)), http_(http), session_(session) {}
  QCoro::Task<Json> call(QString name, Json data, std::chrono::milliseconds timeout) override;

 private:
  CloudConfig config_;
  HttpTransport& http_;
  CloudSession& session_;
};
