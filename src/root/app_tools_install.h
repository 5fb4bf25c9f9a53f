#pragma once

class KestroveApp;

// Registers the app's calculators and tank systems for the assistant's screen tasks.
void installAppToolPorts(KestroveApp* app);
