#pragma once

class QObject;

// Drop-downs, spin boxes and sliders inside a scrolling page take the mouse wheel only
// while they have the keyboard focus: otherwise a crew member scrolling the page would
// change "Drill Pipe" into "Casing" without noticing. The wheel then scrolls the page.
// Installed once on the application; such widgets get strong focus (a click or Tab, not
// the wheel, gives them the focus).
namespace wheel_guard {

void install(QObject* application);
bool isInstalled();

}  // namespace wheel_guard
