#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <typeindex>

// The native plugins the program registers at start. The app reaches each
// platform service through its interface (in this folder), looked up by type.
class PluginRegistry {
 public:
  static PluginRegistry& instance();

  // Registers `plugin` under `name` for the interface I; a later registration of
  // the same interface replaces the earlier one. The registry owns the plugin. A name
  // keeps the place of its first registration, so a plugin that fills in a reserved
  // name (the cloud client once it has started) leaves the order as it was.
  template <typename I>
  void add(const QString& name, std::shared_ptr<I> plugin) {
    byType_[std::type_index(typeid(I))] = plugin;
    if (!order_.contains(name)) order_ << name;
  }
  // Registers a plugin by name only, for plugins the app reaches by name.
  void addNamed(const QString& name, std::shared_ptr<void> plugin) {
    byName_[name] = std::move(plugin);
    if (!order_.contains(name)) order_ << name;
  }
  bool has(const QString& name) const { return order_.contains(name); }
  template <typename I>
  I* get() const {
    auto it = byType_.find(std::type_index(typeid(I)));
    return it == byType_.end() ? nullptr : static_cast<I*>(it->second.get());
  }
  // Names in the order they were registered.
  const QStringList& names() const { return order_; }
  void clear() {
    byType_.clear();
    byName_.clear();
    order_.clear();
  }

 private:
  std::map<std::type_index, std::shared_ptr<void>> byType_;
  std::map<QString, std::shared_ptr<void>> byName_;
  QStringList order_;
};
