#pragma once

// The file store as the assistant's tools see it is the bridge's, where the files family
// registers it.
#include "agent/bridge/store_ports.h"
