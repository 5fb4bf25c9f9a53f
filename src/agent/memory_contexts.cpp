/*
 * Turns saved facts and session summaries into plain text sections for the prompt. Each fact is
 * flattened to one line and shortened before it is measured against the section's limit. An input
 * with nothing to list gives an empty string, so no bare heading appears.
 */
#include "agent/memory_contexts.h"

#include "agent/conversation_memory.h"
#include "core/utils/json.h"

namespace {

// Strings print without quotes and other kinds as compact JSON. The replace handler keeps invalid
// UTF-8 from making dump() throw.
QString contextPrinted(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string&>());
  return QString::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString oneLine(const QString& text, int limit) {
  // Line breaks inside a value become spaces, so a fact cannot spill into a line of its own in the
  // list.
  QString line = text.simplified();
  if (line.size() > limit) line = ConversationMemory::cutBeforePair(line, limit) + u'…';
  return line;
}

}  // namespace

Json MemoryContexts::renamedFacts(const Json& facts) {
  Json out = Json::object();
  if (!facts.is_object()) return out;
  for (auto it = facts.begin(); it != facts.end(); ++it) {
    QString key = QString::fromStdString(it.key());
    for (const char* prefix : {"calculate_kill_sheet_", "calculate_hole_volumes_", "calculate_mud_pump_"})
      key.remove(QLatin1String(prefix));
    out[key.toStdString()] = it.value();
  }
  return out;
}

QString MemoryContexts::buildMemoryContext(const Json& facts) {
  if (!facts.is_object()) return {};
  QStringList lines;
  qsizetype size = 0;
  int left = 0;
  for (auto it = facts.begin(); it != facts.end(); ++it) {
    // Skipped before the size check, so it is not counted among the facts left out either.
    if (it.key() == "_meta") continue;
    const QString line = QStringLiteral("- ") + oneLine(QString::fromStdString(it.key()), kFactValue) +
                         QStringLiteral(": ") + oneLine(contextPrinted(it.value()), kFactValue);
    // Once one fact does not fit, all later ones are only counted, even short ones. With 3950
    // used, a line of 60 makes 3950 + 60 + 1 = 4011, over 4000. The 1 is the line break; the
    // heading and the closing count are not measured.
    if (left > 0 || size + line.size() + 1 > kFactsSection) {
      ++left;
      continue;
    }
    lines << line;
    size += line.size() + 1;
  }
  if (lines.isEmpty() && left == 0) return {};
  if (left > 0) lines << QStringLiteral("- (%1 more saved facts are not listed)").arg(left);
  return QStringLiteral("KNOWN USER FACTS (do not ask the user about these again):\n") + lines.join(u'\n') + u'\n';
}

QString MemoryContexts::buildSummaryContext(const QStringList& newestFirst) {
  if (newestFirst.isEmpty()) return {};
  QStringList lines;
  // The summary goes in with the last arg(), so a "%1" inside its text is left as it stands.
  for (int i = 0; i < newestFirst.size() && i < kSummaries; ++i)
    lines << QStringLiteral("Session %1: %2").arg(i + 1).arg(newestFirst[i]);
  return QStringLiteral("RECENT SESSION HISTORY:\n") + lines.join(u'\n') + u'\n';
}
