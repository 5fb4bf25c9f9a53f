#pragma once

// The tool sets the app's families offer the assistant. A family adds the maker of its set
// in its install(); the assistant's app tools make one set of each for their chat and ask
// them, in the order the families were installed, for the tools they do not answer
// themselves.

#include "agent/bridge/tool_names.h"
#include "agent/tool_set.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class AgentToolHost;

namespace agenttoolsets {

using Maker = std::function<std::shared_ptr<AgentToolSet>(AgentToolHost* host)>;

// A family installed again replaces its earlier maker, keeping its place; a null maker
// takes the family out.
void add(QString family, Maker make);
// One set of every family, for the chat of `host` (none: without a chat).
std::vector<std::shared_ptr<AgentToolSet>> make(AgentToolHost* host);
// The set of the family that answers `tool`, or none when no family does.
std::shared_ptr<AgentToolSet> forTool(ToolName tool, AgentToolHost* host);

}  // namespace agenttoolsets
