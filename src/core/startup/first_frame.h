#pragma once

#include <functional>

class QObject;
class QWidget;

// Work the first drawn screen does not need waits until that frame is on the screen, then
// runs at once, each piece on its own turn of the event loop so input is not held up.
namespace FirstFrame {

// Runs `work` right after the first frame (on the next turn if it is already drawn). With a
// context, nothing runs once the context is gone.
void after(QObject* context, std::function<void()> work);
// Watches `root`'s window and calls markDrawn() once its first paint pass has ended.
void watch(QWidget* root);
// The first frame is on the screen: what waits starts.
void markDrawn();
bool drawn();

// Tests: not drawn, nothing waiting, nothing watched.
void resetForTest();

}  // namespace FirstFrame
