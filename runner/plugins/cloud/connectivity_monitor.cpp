/*
 * Keeps one online flag, fed by the system's reachability and by the outcome of the client's own
 * calls, and tells listeners when it flips.
 */
#include "plugins/cloud/connectivity_monitor.h"

#include "plugins/cloud/http_transport.h"

#include <QNetworkInformation>

ConnectivityMonitor::ConnectivityMonitor() = default;

void ConnectivityMonitor::startWatching() {
  if (watching_) return;
  // Set before the hook runs, so a nested call returns at once.
  watching_ = true;
  if (onStartWatching) onStartWatching();
  if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
    if (auto* info = QNetworkInformation::instance()) {
      const auto r = info->reachability();
      if (r != QNetworkInformation::Reachability::Unknown)
        setOnline(r != QNetworkInformation::Reachability::Disconnected);
      QObject::connect(info, &QNetworkInformation::reachabilityChanged, &context_,
                       [this](QNetworkInformation::Reachability r) {
                         // Unknown says nothing either way, so the last known state stands.
                         if (r == QNetworkInformation::Reachability::Unknown) return;
                         setOnline(r != QNetworkInformation::Reachability::Disconnected);
                       });
    }
  }
}

ConnectivityMonitor::~ConnectivityMonitor() = default;

void ConnectivityMonitor::noteResponse(const HttpResponse& r) {
  if (r.answered()) setOnline(true);
  else if (r.offline()) setOnline(false);
}

void ConnectivityMonitor::setOnline(bool online) {
  // Repeated reports stop here, so listeners hear only real changes.
  if (online == online_) return;
  online_ = online;
  notifyListeners(online);
}
