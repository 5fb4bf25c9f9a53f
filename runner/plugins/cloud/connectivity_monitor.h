#pragma once

#include "core/platform/connectivity.h"

#include <QObject>
#include <functional>

class HttpTransport;
struct HttpResponse;

// Whether the network is there: the system's reachability (QNetworkInformation,
// where a backend is present) and the cloud client's own calls, which say so by
// getting answers or not. A change is reported once. The system's backend is loaded when
// the app starts watching, after its first frame: loading it costs the start several ms.
class ConnectivityMonitor final : public Connectivity {
 public:
  ConnectivityMonitor();
  ~ConnectivityMonitor() override;
  bool isOnline() const override { return online_; }
  void startWatching() override;

  // What a call to the cloud said about the connection.
  void noteResponse(const HttpResponse& response);
  // Sets the state by hand (the system's notifier, tests).
  void setOnline(bool online);

  // Called once, when the app first asks to watch (right after its first frame).
  std::function<void()> onStartWatching;

 private:
  bool online_ = true;
  bool watching_ = false;
  QObject context_;
};
