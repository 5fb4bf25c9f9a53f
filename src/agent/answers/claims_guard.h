#pragma once

// Sentences of a reply that report work as done ("I have saved the sheet") when no tool of
// the turn proved it: found, asked about once, and taken out of the final answer.

#include "agent/checks/turn_proof.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ClaimFinding {
  Claim claim;
  QString sentence;
  bool operator==(const ClaimFinding&) const = default;
};

class ClaimsGuard {
 public:
  // The sentences of a text; next-step lines and table rows are no sentences.
  static QStringList sentencesOf(const QString& text);
  static QList<ClaimFinding> unproven(const QString& reply, const TurnProof& proof);
  // Each finding's sentence goes where it was found (never out of a table row or a
  // next-step line that happens to hold the same words), then the note before the next steps.
  static QString strip(const QString& text, const QList<ClaimFinding>& findings, const QString& note);
  static QString followUp(const QList<Claim>& claims);
};
