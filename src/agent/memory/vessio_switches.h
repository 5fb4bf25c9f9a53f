#pragma once

// Three behaviours of the assistant switched from the cloud without a release: the lean
// brief, how strictly values must have a source, and direct formula answers.

#include "agent/memory/remote_copy.h"

#include <QString>
#include <optional>

enum class ValueParentsMode { off, shadow, on };
QString valueParentsModeName(ValueParentsMode m);
std::optional<ValueParentsMode> valueParentsModeNamed(const QString& name);  // exact names only

class VessioSwitches : public RemoteCopy {
 public:
  static VessioSwitches& instance();

  // Read as they stand: a turn never waits for a refresh.
  bool leanPrompt() const { return leanPrompt_; }
  ValueParentsMode valueParents() const { return valueParents_; }
  bool directFormula() const { return directFormula_; }

  // Takes the members of the right kind; anything else leaves that switch as it was.
  void apply(const Json& map);

 protected:
  void applyStored(const Json& stored) override;
  Json applyFetched(const std::optional<Json>& data) override;
  void clear() override;

 private:
  VessioSwitches();
  Json values() const;
  bool leanPrompt_ = true;
  ValueParentsMode valueParents_ = ValueParentsMode::shadow;
  bool directFormula_ = true;
};
