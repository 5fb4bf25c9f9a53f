/*
 * Keeps one process-wide pointer to the installed hand-over and never deletes what it points to.
 */
#include "agent/bridge/chat_file_handoff.h"

namespace {
ChatFileHandoff*& slot() {
  static ChatFileHandoff* h = nullptr;
  return h;
}
}  // namespace

ChatFileHandoff* ChatFileHandoff::installed() { return slot(); }
void ChatFileHandoff::install(ChatFileHandoff* handoff) { slot() = handoff; }
