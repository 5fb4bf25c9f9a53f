#pragma once

// The user's file store as the assistant's file tools see it (agent/bridge/store_ports.h):
// listed, searched and added to through ZephylService, the cloud's failures as the tools'
// own StoreError. The files family installs it.

void installAgentStore();
