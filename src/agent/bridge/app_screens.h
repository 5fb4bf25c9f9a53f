#pragma once

// What the assistant reads out of the user's own words, and how it writes a table for
// the model: the app's 23 screens as the assistant knows them, which screen a request is
// about, whether it is a job on a screen or a follow-up of one, and the well it names.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Navigator;

// One of the app's screens as the assistant names it.
struct VessioScreen {
  QStringList next;  // next steps the screen itself offers after a tool worked on it
  QString id;
  QString route;
  std::optional<QString> tool;  // the assistant tool that works on it
  QString trigger;              // a pattern over lower-cased text; empty: never matched
  QString example;
};

class AppScreens {
 public:
  static const std::vector<VessioScreen>& rows();  // the 23 rows, in table order

  // The first row whose trigger matches the lower-cased text, or none.
  static const VessioScreen* match(const QString& text);
  static const VessioScreen* byId(const QString& id);  // exact
  static const QStringList& tools();                   // each tool the table names, once
  // The tool of the request's row, else the given tool, else that of the latest earlier
  // message whose row has one.
  static std::optional<QString> screenFor(const QString& request, const std::optional<QString>& tool,
                                          const QStringList& earlier);
  // A job on an app screen: it mentions a screen and names no file, or matches a row (and,
  // with files kept in the chat, names no file).
  static bool isScreenJob(const QString& text, int keptFiles = 0);
  // A screen job worded as something to do, not a question for the chat.
  static bool isScreenTask(const QString& text, int keptFiles);
  // A short message (at most 160 UTF-16 units) that follows up a screen job.
  static bool followsScreen(const QString& text);
  static bool mentionsScreen(const QString& text);
  // For a text already lower-cased (lower-casing a long paste once is costly enough): a
  // screen job that names no file, as isScreenJob(text) without kept files and !namesFile.
  static bool isScreenJobNamingNoFile(const QString& lowerText);
  static bool namesFile(const QString& text);
  // The well a message names ("for the well Alpha-7", "اسم البئر هو ..."), or none.
  static std::optional<QString> wellNameIn(const QString& message);
  // After a tool whose screen offers next steps, next-step lines that offer well records
  // go, and the blank lines around them collapse.
  static QString dropUnavailableNext(const QString& reply, const QString& tool);

  static constexpr int kFollowUpLength = 160;
};

// The root navigator, as the assistant reaches the screens through it: set by the app
// shell when it builds the root view, alive for the whole run.
class AgentNavigatorKey {
 public:
  void attach(Navigator* navigator);
  Navigator* navigator() const;

 private:
  QPointer<Navigator> navigator_;
};
AgentNavigatorKey& agentNavigatorKey();

class ScreenTable {
 public:
  // "| a | b |", a line of "---" cells, then one line per row. A cell's "|" is escaped and
  // its line breaks fold to one blank, so a tank named "Pit | 1" neither adds a column nor
  // ends the table.
  static QString markdown(const QStringList& header, const std::vector<QStringList>& rows);
  static QString cell(const QString& text);
  // The table in place of the reply's first Markdown table (its further tables go), or,
  // without one, after the reply's first paragraph and always before its next steps.
  static QString place(const QString& reply, const QString& table);
};
