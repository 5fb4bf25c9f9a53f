#pragma once

#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"

#include <QString>
#include <QUrl>

// Sends the app's own cloud calls (its functions) to a stand-in on 127.0.0.1 under the
// demo project. Plain http to loopback is allowed only in emulator mode, so the options
// name emulators on the stand-in's port; the other emulators point at port 9, where
// nothing listens. `Server` is any stand-in with port() and origin().
template <typename Server>
void useStandInCloud(const Server& server) {
  CloudOptions o;
  o.projectId = QStringLiteral("demo-kestrove");
  o.emulators = CloudEmulators::onHost(QStringLiteral("127.0.0.1"), 9, 9, 9, server.port());
  CloudStart::setOptions(o);
  FirebaseEndpoints::setConfig({QStringLiteral("demo-kestrove"), QStringLiteral("us-central1"), QUrl(server.origin())});
}

// The same for the life of a fixture: the options it found are put back when it ends.
// Declared after the stand-in, so the stand-in is there when this is made.
class StandInCloudScope {
 public:
  template <typename Server>
  explicit StandInCloudScope(const Server& server) : previous_(CloudStart::options()) {
    useStandInCloud(server);
  }
  ~StandInCloudScope() { CloudStart::setOptions(previous_); }
  StandInCloudScope(const StandInCloudScope&) = delete;
  StandInCloudScope& operator=(const StandInCloudScope&) = delete;

 private:
  CloudOptions previous_;
};
