/*
 * Finds the registered store by its interface type.
 */
#include "core/platform/document_store.h"

#include "core/platform/plugin_registry.h"

DocumentStore* DocumentStore::registered() { return PluginRegistry::instance().get<DocumentStore>(); }
