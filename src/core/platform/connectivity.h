#pragma once

#include <functional>

// Whether the device can reach the network. The runner's plugin watches the system's
// network state and the cloud client's own calls; tests set it by hand.
class Connectivity {
 public:
  virtual ~Connectivity() = default;
  virtual bool isOnline() const = 0;
  // The one listener of changes (called on the UI thread); a later call replaces it.
  virtual void setListener(std::function<void(bool online)> listener) = 0;
};
