#include "agent/bridge/agent_tool_registry.h"

#include <utility>

namespace {

struct Entry {
  QString family;
  agenttoolsets::Maker make;
};

std::vector<Entry>& entries() {
  static std::vector<Entry> all;
  return all;
}

}  // namespace

namespace agenttoolsets {

void add(QString family, Maker make) {
  std::vector<Entry>& all = entries();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->family == family) {
      if (make) it->make = std::move(make);
      else all.erase(it);
      return;
    }
  if (make) all.push_back(Entry{std::move(family), std::move(make)});
}

std::vector<std::shared_ptr<AgentToolSet>> make(AgentToolHost* host) {
  std::vector<std::shared_ptr<AgentToolSet>> sets;
  for (const Entry& e : entries())
    if (std::shared_ptr<AgentToolSet> set = e.make(host)) sets.push_back(std::move(set));
  return sets;
}

std::shared_ptr<AgentToolSet> forTool(ToolName tool, AgentToolHost* host) {
  for (const Entry& e : entries())
    if (std::shared_ptr<AgentToolSet> set = e.make(host); set && set->handles(tool.text())) return set;
  return nullptr;
}

}  // namespace agenttoolsets
