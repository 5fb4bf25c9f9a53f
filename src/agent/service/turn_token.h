#pragma once

// One user turn's stop switch, shared by every model request of the turn: stopping it
// closes every connection the turn opened, so a streaming request ends at once, and every
// later check of the turn sees it.

#include "core/config/app_http.h"
#include "core/utils/uuid.h"

#include <memory>

class TurnToken {
 public:
  // Sent as the "turn" parameter of the turn's gateway requests.
  const QString turn = uuid::v4();
  bool stopped() const { return stopped_; }
  // A client for one request of this turn (already closed once the turn stopped).
  std::shared_ptr<HttpClient> newClient() { return clients_.newClient(); }
  void stop() {
    stopped_ = true;
    clients_.closeAll();
  }

 private:
  bool stopped_ = false;
  HttpClientGroup clients_;
};
