/*
 * Holds the shared set of store ports, empty until functions are assigned.
 */
#include "agent/bridge/store_ports.h"

AppStorePorts& AppStorePorts::instance() {
  static AppStorePorts ports;
  return ports;
}
