#pragma once

// Gives back the pages of a loaded library that only its loading read: its dynamic
// relocations (.rela.dyn), applied once when it was loaded, and its static initialisers
// (.text.startup), run once then; neither is read again. The pages
// are the file's own, unchanged, so the system drops them from the program's memory and
// would read them again from the file if anything ever did. `symbol` is any address inside
// the library (to find where it is loaded). Nothing happens where the library cannot be read.
void releaseLoadOnlyPages(const void* symbol);
