#pragma once

#include <functional>

// Work that must land before the app may be stopped: `paused` runs each time the
// application stops being the active one, `quitting` as it quits. Before there is a GUI
// application nothing is connected, and false says to try again later.
bool followAppPauses(std::function<void()> paused, std::function<void()> quitting);
