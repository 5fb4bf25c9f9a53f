#pragma once

#include <pugixml.hpp>

#include <cstring>

// Office parts name their elements with or without a namespace prefix ("x:row" or "row",
// as the writer chose); these match an element by its local part.
namespace xmlnames {

inline const char* local(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}
inline bool is(const pugi::xml_node& n, const char* name) {
  return n.type() == pugi::node_element && std::strcmp(local(n.name()), name) == 0;
}
// The first child element named `name`, or an empty node.
inline pugi::xml_node child(const pugi::xml_node& n, const char* name) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (is(c, name)) return c;
  return {};
}

}  // namespace xmlnames
