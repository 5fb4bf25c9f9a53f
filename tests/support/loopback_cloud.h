#pragma once

// The demo project's cloud with every service on loopback over plain http, for tests whose
// HTTP calls go to local stand-ins.

#include "core/cloud/cloud_start.h"
#include "core/config/firebase_endpoints.h"
#include "support/stand_in_server.h"

#include <QUrl>

// The functions at `functionsPort`, every other service on port 9, where nothing answers.
inline void useLoopbackCloud(int functionsPort = 9) {
  CloudOptions o;
  o.projectId = "demo-kestrove";
  o.emulators = CloudEmulators::onHost("127.0.0.1", 9, 9, 9, functionsPort);
  CloudStart::setOptions(o);
}

// The demo project's cloud on loopback when `on`, on its real hosts when off.
inline void emulatorMode(bool on) {
  if (on) {
    useLoopbackCloud();
    return;
  }
  CloudOptions o;
  o.projectId = "demo-kestrove";
  CloudStart::setOptions(o);
}

// The cloud functions on `functions`, for the cloud client and the endpoints the app calls.
inline void useFunctionsStandIn(const StandInServer& functions) {
  useLoopbackCloud(functions.port());
  FirebaseEndpoints::setConfig({"demo-kestrove", "us-central1", QUrl(functions.origin())});
}
