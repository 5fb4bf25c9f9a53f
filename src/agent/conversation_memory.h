#pragma once

// Which part of a chat's history goes to the model on each call, and in what shape:
// spent inputs and stale results shortened to notes that say how to get them back,
// and, for a history too large to send, a recent window headed by an earlier-part note.
// All functions are pure; a history is a JSON array of chat-model message maps. Lengths
// are UTF-16 units, and a cut never leaves half of a surrogate pair.

#include "core/utils/json_fwd.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class ConversationMemory {
 public:
  static constexpr int kWindowAbove = 200000;
  static constexpr int kWindowBudget = 32000;
  static constexpr int kAnswerBudget = 10000;
  static constexpr int kEarlierUserBudget = 16000;
  static constexpr int kEarlierCut = 4000;
  static constexpr int kShortestAnswer = 40;
  static constexpr int kEarlierPhotos = 4;
  static constexpr int kMediaSize = 2000;
  static constexpr int kInputKept = 600;
  static constexpr int kInputTextKept = 80;
  static constexpr int kResultKept = 600;
  static constexpr int kAttachmentKept = 600;
  static constexpr int kAttachmentStart = 400;
  static constexpr int kTranscriptCut = 600;

  static Json build(const Json& history, bool withEarlierPhotos, const std::optional<QString>& summary);
  static Json withoutOldImages(const Json& history, bool allPhotosRead);
  static Json withNote(const Json& history, const QString& note);
  static int windowStart(const Json& history, int budget = kWindowBudget);
  static std::optional<QString> earlierContext(const Json& history, int start, const std::optional<QString>& summary,
                                               int answerBudget = kAnswerBudget);
  static std::pair<QStringList, int> earlierUserMessages(const Json& history, int start);
  static QStringList earlierAnswers(const Json& history, int start, int budget);
  static int sizeOf(const Json& message);
  static QString userText(const Json& message);
  static bool isUserMessage(const Json& message);
  static Json withSpentInputsTrimmed(const Json& history);
  static Json withStaleResultsTrimmed(const Json& history);
  static QString transcript(const Json& history, int first, int end);

  // The first `limit` UTF-16 units, one fewer when the cut would split a pair.
  static QString cutBeforePair(const QString& text, int limit);
};
