#pragma once

#include <QByteArray>
#include <QString>

// What the assistant offers screens that hand it a file: the store screen's "Ask Vessio"
// opens a stored file in the chat. The assistant's service installs itself here when it
// is built; until then there is none and the screens offer no hand-over.
class ChatFileHandoff {
 public:
  virtual ~ChatFileHandoff() = default;
  // Adds the file to the chat's work files (replacing one of the same name), tells the
  // chat and the model that it was opened from the store. Never throws.
  virtual void addFileToChat(const QString& name, const QString& mimeType, const QByteArray& bytes) = 0;
  // Opens the chat panel when it is closed.
  virtual void openPanel() = 0;

  static ChatFileHandoff* installed();
  static void install(ChatFileHandoff* handoff);  // nullptr: none
};
