#pragma once

// What the chat asks of a file attached to the user's next message (the record itself is
// the assistant's, shared with the early uploads and the turn).

#include "core/ai/engine_early_uploads.h"

#include <QString>

// The extracted text is there and not blank.
bool attachedHasText(const AttachedFile& file);
// JPEG, PNG, GIF and WebP only: other pictures (bmp, tiff, ico, svg) travel as a note.
bool attachedIsImage(const AttachedFile& file);
// A name of at most 26 characters as it is; a longer one keeps its extension after its
// first 22 − (extension length) characters and "…". An extension too long for that keeps
// only its last characters after "…".
QString attachedShortName(const QString& name);
inline QString attachedShortName(const AttachedFile& file) { return attachedShortName(file.name); }
