#pragma once

// Worked patterns of one kind of task: when the case applies (its cause), why the way
// shown works, the shape of the call that does it, what to leave out and what proves it.

#include "core/utils/json_fwd.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

enum class CaseSource { builtIn, school, own };
QString caseSourceName(CaseSource s);

class CaseCause {
 public:
  using JointCounts = QList<std::pair<QString, int>>;

  CaseCause() = default;
  CaseCause(QString kind, std::optional<QString> tool, std::optional<QString> mode, QStringList given,
            QStringList wants, QStringList words = {});
  // The cause of a request, from the fields of the turn's task list.
  static CaseCause of(int attachedFiles, bool combined, const JointCounts& jointCounts, int filesAskedFor,
                      const QString& request, bool save, const std::optional<QString>& screenTool, int count);

  const QString& kind() const { return kind_; }
  const std::optional<QString>& tool() const { return tool_; }
  const std::optional<QString>& mode() const { return mode_; }
  const QStringList& given() const { return given_; }
  const QStringList& wants() const { return wants_; }
  const QStringList& words() const { return words_; }

  Json toJson() const;
  // None when a value has the wrong kind ("tool" not a text, "given" not a list...).
  static std::optional<CaseCause> fromJson(const Json& map);
  bool operator==(const CaseCause&) const = default;

 private:
  QString kind_ = QStringLiteral("question");
  std::optional<QString> tool_, mode_;
  QStringList given_, wants_, words_;
};

struct TaskCase {
  static constexpr int kNoteLimit = 700;

  QString id;
  CaseCause cause;
  QString why;
  QString call;
  QString leaveOut;
  QString proof;
  CaseSource source = CaseSource::own;

  QString note() const;
  Json toJson() const;
  // None when a value has the wrong kind; a reader of a stored book treats that as damage.
  static std::optional<TaskCase> fromJson(const Json& map);
  // The shape of a call's arguments with every digit run written "n".
  static QString shapeOfCall(const Json& arguments);
  bool operator==(const TaskCase&) const = default;
};

class BuiltInCases {
 public:
  static const QList<TaskCase>& all();  // the 15 cases, made once
  static std::optional<TaskCase> forTool(const QString& tool);
};

class CaseBook {
 public:
  // The candidate that fits the request best (own cases come first in the list), or none.
  static std::optional<TaskCase> pick(const CaseCause& request, const QList<TaskCase>& candidates);
};
