#pragma once

// What the files family gives the root view: the user's files and the shared brain opened
// from a link.
namespace FilesFamily {
void install();
}
