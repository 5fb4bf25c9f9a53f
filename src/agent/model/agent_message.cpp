/*
 * Builds, compares and restores chat messages. New messages get their id and time from the default
 * constructor, which the other constructor and both factories go through. Storing is left to the
 * message codec; reading tries the codec first and falls back to a lenient reader here, so
 * fromStored() returns a message in either case.
 */
#include "agent/model/agent_message.h"

#include "agent/model/message_codec.h"
#include "core/utils/iso_stamp.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace {

// The codec writes "includesEstimates", and the other spelling is accepted on reading. Unknown
// text gives no confidence instead of a guessed one.
std::optional<AnswerConfidence> confidenceRead(const QString& t) {
  if (t == QStringLiteral("sourced")) return AnswerConfidence::sourced;
  if (t == QStringLiteral("established")) return AnswerConfidence::established;
  if (t == QStringLiteral("includes_estimates") || t == QStringLiteral("includesEstimates"))
    return AnswerConfidence::includesEstimates;
  return std::nullopt;
}

}  // namespace

// The codec stores these words, and the readers take anything but "user" and "tool" as the
// assistant. Renaming either of those two would turn saved messages into assistant ones.
QString messageRoleName(MessageRole r) {
  switch (r) {
    case MessageRole::user: return QStringLiteral("user");
    case MessageRole::assistant: return QStringLiteral("assistant");
    case MessageRole::tool: return QStringLiteral("tool");
  }
  return {};
}

QString taskProgressStateName(TaskProgressState s) {
  switch (s) {
    case TaskProgressState::idle: return QStringLiteral("idle");
    case TaskProgressState::collectingInputs: return QStringLiteral("collectingInputs");
    case TaskProgressState::executing: return QStringLiteral("executing");
    case TaskProgressState::complete: return QStringLiteral("complete");
    case TaskProgressState::error: return QStringLiteral("error");
  }
  return {};
}

// The one place where a fresh message is stamped. The Unstamped constructor passes it by, for a
// reader that fills in both members itself.
AgentMessage::AgentMessage() : id(uuid::v4()), timestamp(QDateTime::currentDateTime()) {}

AgentMessage::AgentMessage(MessageRole r, QString text) : AgentMessage() {
  role = r;
  content = std::move(text);
}

AgentMessage AgentMessage::tool(QString name, QString text) {
  AgentMessage m(MessageRole::tool, std::move(text));
  m.toolName = std::move(name);
  return m;
}

// The name is set whatever the role, so it may be given or left out for any of the three.
AgentMessage AgentMessage::make(MessageRole r, QString text, std::optional<QString> name) {
  AgentMessage m(r, std::move(text));
  m.toolName = std::move(name);
  return m;
}

bool AgentMessage::operator==(const AgentMessage& o) const {
  // Attachments are matched by position, so the same files in another order make the messages
  // unequal.
  auto sameFiles = [](const QList<AttachedFile>& a, const QList<AttachedFile>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
      if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].mimeType != b[i].mimeType ||
          a[i].base64 != b[i].base64 || a[i].extractedText != b[i].extractedText)
        return false;
    return true;
  };
  // The pointer comparison comes first: it settles a shared trace, or none on both sides, without
  // walking the JSON. A trace on one side only is unequal.
  const bool sameTrace = trace == o.trace || (trace && o.trace && *trace == *o.trace);
  // Members are listed by hand, so a new member of AgentMessage has to be added here or
  // differences in it go unnoticed.
  return id == o.id && role == o.role && content == o.content && imageBase64List == o.imageBase64List &&
         sameFiles(fileAttachments, o.fileAttachments) && exportableFiles == o.exportableFiles &&
         toolName == o.toolName && isStreaming == o.isStreaming && timestamp == o.timestamp &&
         questionChoices == o.questionChoices && questionAnswer == o.questionAnswer && historyIndex == o.historyIndex &&
         sources == o.sources && confidence == o.confidence && fromMemory == o.fromMemory && memoryId == o.memoryId &&
         memoryKey == o.memoryKey && rating == o.rating && isTurnAnswer == o.isTurnAnswer && reported == o.reported &&
         answerMode == o.answerMode && modeNote == o.modeNote && suggestedMode == o.suggestedMode &&
         engineMessageId == o.engineMessageId && sameTrace;
}

bool AgentMessage::canRate() const {
  // A memory id or key is enough, whatever the role or text. Without one, an answer of only spaces
  // or line breaks cannot be rated.
  if (memoryId || memoryKey) return true;
  return role == MessageRole::assistant && isTurnAnswer && !content.trimmed().isEmpty();
}

// A missing note also differs from "auto", so a mode without a note shows its badge.
bool AgentMessage::showsModeBadge() const { return answerMode.has_value() && modeNote != QStringLiteral("auto"); }

Json AgentMessage::toStored() const { return messagecodec::encode(*this); }

AgentMessage AgentMessage::fromStored(const Json& j) {
  // The codec refuses a message when, for example, "questionChoices" holds a string instead of a
  // list. The code below then still recovers the members it can read.
  if (auto read = messagecodec::decode(j)) return std::move(*read);
  // This already carries a fresh id and the current time. The id stays, and the time is replaced
  // only by a stamp that reads as valid.
  AgentMessage m;
  const QString role = json::textOr(j, "role");
  m.role = role == QStringLiteral("user")   ? MessageRole::user
           : role == QStringLiteral("tool") ? MessageRole::tool
                                            : MessageRole::assistant;
  m.content = json::textOr(j, "content");
  const IsoStamp at = IsoStamp::parse(json::textOr(j, "timestamp"));
  if (at.isValid()) m.timestamp = at.at.toLocalTime();
  m.toolName = json::text(j, "toolName");
  m.questionChoices = json::texts(j, "questionChoices");
  m.questionAnswer = json::text(j, "questionAnswer");
  // Entries that are not maps are passed over, and the remaining sources keep their order.
  if (const Json* s = json::list(j, "sources"))
    for (const Json& src : *s)
      if (src.is_object()) m.sources.append(AnswerSource{json::textOr(src, "title"), json::textOr(src, "url")});
  if (const auto c = json::text(j, "confidence")) m.confidence = confidenceRead(*c);
  m.answerMode = json::text(j, "answerMode");
  m.modeNote = json::text(j, "modeNote");
  return m;
}
