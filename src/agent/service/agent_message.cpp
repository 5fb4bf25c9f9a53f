#include "agent/service/agent_message.h"

#include "core/utils/iso_stamp.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace {

constexpr int kStoredContent = 4000;

QString confidenceStored(AnswerConfidence c) {
  switch (c) {
    case AnswerConfidence::sourced: return QStringLiteral("sourced");
    case AnswerConfidence::established: return QStringLiteral("established");
    case AnswerConfidence::includesEstimates: return QStringLiteral("includes_estimates");
  }
  return {};
}

std::optional<AnswerConfidence> confidenceRead(const QString& t) {
  if (t == QStringLiteral("sourced")) return AnswerConfidence::sourced;
  if (t == QStringLiteral("established")) return AnswerConfidence::established;
  if (t == QStringLiteral("includes_estimates") || t == QStringLiteral("includesEstimates"))
    return AnswerConfidence::includesEstimates;
  return std::nullopt;
}

}  // namespace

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

bool AgentMessage::canRate() const {
  if (memoryId || memoryKey) return true;
  return role == MessageRole::assistant && isTurnAnswer && !content.trimmed().isEmpty();
}

bool AgentMessage::showsModeBadge() const { return answerMode.has_value() && modeNote != QStringLiteral("auto"); }

Json AgentMessage::toStored() const {
  Json j = Json::object();
  j["role"] = json::toStd(messageRoleName(role));
  j["content"] = json::toStd(content.left(kStoredContent));
  j["timestamp"] = json::toStd(IsoStamp{timestamp, 0}.toIso());
  if (toolName) j["toolName"] = json::toStd(*toolName);
  if (!questionChoices.isEmpty()) {
    Json c = Json::array();
    for (const QString& q : questionChoices) c.push_back(json::toStd(q));
    j["questionChoices"] = std::move(c);
  }
  if (questionAnswer) j["questionAnswer"] = json::toStd(*questionAnswer);
  if (!sources.isEmpty()) {
    Json s = Json::array();
    for (const AnswerSource& src : sources) s.push_back(Json{{"title", json::toStd(src.title)}, {"url", json::toStd(src.url)}});
    j["sources"] = std::move(s);
  }
  if (confidence) j["confidence"] = json::toStd(confidenceStored(*confidence));
  if (answerMode) j["answerMode"] = json::toStd(*answerMode);
  if (modeNote) j["modeNote"] = json::toStd(*modeNote);
  return j;
}

AgentMessage AgentMessage::fromStored(const Json& j) {
  AgentMessage m;
  const QString role = json::textOr(j, "role");
  m.role = role == QStringLiteral("user") ? MessageRole::user
           : role == QStringLiteral("tool") ? MessageRole::tool
                                            : MessageRole::assistant;
  m.content = json::textOr(j, "content");
  const IsoStamp at = IsoStamp::parse(json::textOr(j, "timestamp"));
  if (at.isValid()) m.timestamp = at.at.toLocalTime();
  m.toolName = json::text(j, "toolName");
  m.questionChoices = json::texts(j, "questionChoices");
  m.questionAnswer = json::text(j, "questionAnswer");
  if (const Json* s = json::list(j, "sources"))
    for (const Json& src : *s)
      if (src.is_object()) m.sources.append(AnswerSource{json::textOr(src, "title"), json::textOr(src, "url")});
  if (const auto c = json::text(j, "confidence")) m.confidence = confidenceRead(*c);
  m.answerMode = json::text(j, "answerMode");
  m.modeNote = json::text(j, "modeNote");
  return m;
}
