#pragma once

// The lessons the staff publish for the assistant: prompt lessons shown to the model when
// a turn fits, and tool hints added to a tool's error result.

#include "agent/memory/remote_copy.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Lesson {
  QString why;
  QString id;
  QString instruction;  // "do"
  std::optional<QString> screen, tool;
  QStringList words;  // lower case
  std::optional<QString> errorCode;
  QString scope = QStringLiteral("all");
  QString kind = QStringLiteral("prompt");

  // Throws std::invalid_argument for a "when" that is not a map, or members of it of the
  // wrong kind.
  static Lesson fromJson(const Json& map);
  bool forThisApp() const { return scope == u"all" || scope == u"fast"; }
};

class LessonsStore : public RemoteCopy {
 public:
  static constexpr int kMaxLessons = 5;
  static constexpr int kMaxCharacters = 1200;

  static LessonsStore& instance();

  // The prompt lessons of a turn: at most 5, their instructions at most 1200 characters.
  QList<Lesson> forTurn(const std::optional<QString>& screenTool, const QString& request,
                        const QStringList& offeredTools) const;
  std::optional<Lesson> hintFor(const QString& tool, const QString& code) const;
  const QList<Lesson>& lessons() const { return lessons_; }

 protected:
  void applyStored(const Json& stored) override;
  Json applyFetched(const std::optional<Json>& data) override;
  void clear() override { lessons_.clear(); }

 private:
  LessonsStore();
  static QList<Lesson> read(const Json& list, bool strict);
  QList<Lesson> lessons_;
};
