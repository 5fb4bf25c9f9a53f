#pragma once

// What the settings family gives the root view: the menu and the notifications page.
namespace SettingsFamily {
void install();
}
