#pragma once

// What the assistant says in the bubbles beside its button: the greetings once per account
// and run, and the nudges every few minutes, tuned to the open screen.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class AppLocalizations;

enum class GreetingAction { none, openChat, openRoute, openSession, editProfile };

struct Greeting {
  QString text;
  GreetingAction action = GreetingAction::none;
  std::optional<QString> target;  // a route for openRoute, a chat's id for openSession
  bool operator==(const Greeting&) const = default;
};

inline constexpr int kMaxGreetings = 3;
inline constexpr int kPreviewShown = 48;

// The screen's tile title for a route the assistant can open; none for any other route.
std::optional<QString> serviceLabel(const AppLocalizations& l, const QString& route);

// Hello (by name when there is one), the profile offer without a name, the habit offers,
// the continue offer for a chat younger than 7 days, the default offer when nothing else
// was offered; at most three.
QList<Greeting> buildGreetings(std::optional<QDateTime> lastChatCreated, std::optional<QString> lastChatId,
                               std::optional<QString> lastChatPreview, std::optional<QString> name,
                               const QDateTime& now, const AppLocalizations& l, const QStringList& habits);

// The nth nudge: generic ones in turn, or on a labelled screen screen ones and generic ones
// alternating.
Greeting buildNudge(int n, std::optional<QString> topRoute, const AppLocalizations& l);

// How long a bubble stays: 2400 ms + 300 ms a word, between 3000 and 7000 ms.
int greetingDurationMs(const QString& text);
