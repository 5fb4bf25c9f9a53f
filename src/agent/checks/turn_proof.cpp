#include "agent/checks/turn_proof.h"

#include "agent/bridge/tool_names.h"
#include "core/utils/json.h"

QString claimName(Claim c) {
  switch (c) {
    case Claim::saved: return QStringLiteral("saved");
    case Claim::filled: return QStringLiteral("filled");
    case Claim::combined: return QStringLiteral("combined");
    case Claim::added: return QStringLiteral("added");
    case Claim::exported: return QStringLiteral("exported");
    case Claim::deleted: return QStringLiteral("deleted");
  }
  return {};
}

void TurnProof::add(const QString& tool, const QString& result) {
  const auto parsed = json::parse(result);
  if (!parsed || !parsed->is_object()) return;
  const Json& m = *parsed;
  auto isTrue = [&](const char* k) { return m.contains(k) && m[k].is_boolean() && m[k].get<bool>(); };
  if (m.contains("error")) return;
  if (m.contains("status") && m["status"] == agenttools::askUser.c_str()) return;
  if (isTrue("nothing_was_filled")) return;

  if (isTrue("saved") || (m.contains("saved") && m["saved"].is_array() && !m["saved"].empty())) claims_ << Claim::saved;
  if (isTrue("shown_in_app")) claims_ << Claim::filled << Claim::added;
  if (m.contains("kind") && m["kind"] == "string" && m.contains("parts") && m["parts"].is_array())
    claims_ << Claim::combined;
  if (tool == agenttools::editSpreadsheet || tool == agenttools::editDocument)
    claims_ << Claim::added << Claim::filled << Claim::combined;
  if (tool == agenttools::createFile || tool == agenttools::exportData || tool == agenttools::convertFile)
    claims_ << Claim::exported << Claim::saved;
  if (tool == agenttools::setUserPreference || tool == agenttools::addUserRule || tool == agenttools::saveUserFact)
    claims_ << Claim::saved;
  if (tool == agenttools::removeUserRule) claims_ << Claim::deleted;
  if (tool == agenttools::navigateAndFill || tool == agenttools::performAction)
    claims_ << Claim::filled << Claim::added;
}

void TurnProof::delivered() { claims_ << Claim::exported << Claim::saved; }
