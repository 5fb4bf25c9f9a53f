#pragma once

#include <QPointer>
#include <functional>

class Navigator;

// The two navigators of the app: the main one that carries every page, and the
// overlay one laid over every page for the assistant's overlay. The shell sets them.
struct AppNavigators {
  static Navigator* main();
  static Navigator* overlay();
  static void setMain(Navigator* n);
  static void setOverlay(Navigator* n);
};

// The system back request goes to the overlay navigator first, then to the
// assistant overlay's hook (which closes an open chat panel), then to the main
// navigator. Returns whether it was handled; false lets the platform decide.
class AppBackHandler {
 public:
  static bool handleBack();
  // The assistant overlay's close-on-back hook; clearOverlayHook empties the slot
  // only when it still holds `owner`'s hook.
  static void setOverlayHook(const void* owner, std::function<bool()> hook);
  static void clearOverlayHook(const void* owner);
};
