#pragma once

// What a turn's tools proved: the kinds of action a reply may claim (saved a sheet,
// filled a screen, ...), read by the claims guard and by the task list.

#include <QSet>
#include <QString>

enum class Claim { saved, filled, combined, added, exported, deleted };
QString claimName(Claim c);

class TurnProof {
 public:
  // A tool's name and its result text: a map without "error", without "status"
  // "ask_user" and without "nothing_was_filled" true proves what the tool did.
  void add(const QString& tool, const QString& result);
  // A file reached the user.
  void delivered();
  bool proves(Claim c) const { return claims_.contains(c); }
  bool isEmpty() const { return claims_.isEmpty(); }

 private:
  QSet<Claim> claims_;
};
