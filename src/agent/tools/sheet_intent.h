#pragma once

// The worksheet choice of a tool call is the bridge's, where the families' tools read it too.
#include "agent/bridge/sheet_intent.h"
