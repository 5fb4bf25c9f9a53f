#include "load_pages.h"

// The system shares and pages a loaded library's image on its own here.
void releaseLoadOnlyPages(const void*) {}
