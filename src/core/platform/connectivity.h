#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

// Whether the device can reach the network. The runner's plugin watches the system's
// network state and the cloud client's own calls; tests set it by hand. Several parts of
// the app listen (the cloud client resends its queued writes, the AI router shows whether
// the assistant is reachable), each with a listener of its own.
class Connectivity {
 public:
  using ListenerId = std::uint64_t;

  virtual ~Connectivity() = default;
  virtual bool isOnline() const = 0;
  // Begins watching the system's network state (the app asks right after its first frame;
  // until then the state is what the cloud client's calls say). Again does nothing.
  virtual void startWatching() {}

  // Adds a listener of changes, called on the UI thread in the order added; the id ends it
  // through removeListener (an unknown id does nothing).
  ListenerId addListener(std::function<void(bool online)> listener) {
    const ListenerId id = ++next_;
    listeners_.emplace(id, std::move(listener));
    return id;
  }
  void removeListener(ListenerId id) { listeners_.erase(id); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

 protected:
  // For implementations: tells every listener of a change. A listener may add or remove
  // listeners meanwhile; one removed before its turn is not called.
  void notifyListeners(bool online) {
    std::map<ListenerId, std::function<void(bool)>> copy = listeners_;
    for (auto& [id, listener] : copy)
      if (listeners_.count(id) && listener) listener(online);
  }

 private:
  std::map<ListenerId, std::function<void(bool)>> listeners_;
  ListenerId next_ = 0;
};
