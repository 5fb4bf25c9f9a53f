#pragma once

// What the custom-tabs family gives the root view: the user's own tabs and their editor.
namespace CustomTabsFamily {
void install();
}
