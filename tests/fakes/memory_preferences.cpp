#include "fakes/memory_preferences.h"
