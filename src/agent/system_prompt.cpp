#include "agent/system_prompt.h"

#include "agent/agent_logic.h"
#include "agent/conversation_memory.h"

#include <QHash>

namespace {

const TriggerWords& tripSheetWords() {
  static const TriggerWords words(QStringList{
      QStringLiteral("trip"), QStringLiteral("pull out"), QStringLiteral("pulling out"), QStringLiteral("poh"),
      QStringLiteral("run in"), QStringLiteral("running in"), QStringLiteral("rih"), QStringLiteral("stand"),
      QStringLiteral("displacement"), QStringLiteral("swab"), QStringLiteral("surge"), QStringLiteral("fill up"),
      QStringLiteral("pipe out"), QStringLiteral("pipe in")});
  return words;
}

// The stretch from `start` up to, not including, the first `end` after it; empty when
// either is missing.
QString stretch(const QString& text, const QString& start, const QString& end) {
  const qsizetype from = text.indexOf(start);
  if (from < 0) return {};
  const qsizetype to = text.indexOf(end, from + start.size());
  if (to < 0) return {};
  return text.mid(from, to - from);
}

QString without(QString text, const QString& part) {
  if (part.isEmpty()) return text;
  const qsizetype at = text.indexOf(part);
  if (at >= 0) text.remove(at, part.size());
  return text;
}

void section(QString& out, const QString& text) { out += text.trimmed() + QStringLiteral("\n\n"); }

}  // namespace

LeanCuts LeanCuts::of(const BriefBlocks& b) {
  LeanCuts c;
  const QString marker = QStringLiteral("\n### RULE ");
  const QString core = b.coreRules.trimmed();
  QStringList pieces;
  qsizetype from = 0;
  for (qsizetype at = core.indexOf(marker); at >= 0; at = core.indexOf(marker, from)) {
    pieces << core.mid(from, at - from);
    from = at + 1;  // the next piece starts at "### RULE "
  }
  pieces << core.mid(from);
  QStringList heading{pieces.first()};
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QChar n = pieces[i].size() > 9 ? pieces[i][9] : QChar();
    (n == u'2' || n == u'3' ? heading : c.killRules) << pieces[i];
  }
  c.coreHeading = heading.join(QStringLiteral("\n\n"));

  const qsizetype tools = b.identity.indexOf(QStringLiteral("You have access to the following tools:"));
  c.identity = (tools < 0 ? b.identity : b.identity.left(tools)) +
               QStringLiteral(
                   "Your tools come with their own descriptions: use the one whose description fits the task. "
                   "For any image with drilling data, extract_document_data comes first.");

  c.killSheetFlow = stretch(b.liveAppRules, QStringLiteral("=== ADVANCED KILL SHEET — COMPLETE FLOW ==="),
                            QStringLiteral("=== WHERE IT COMES FROM"));
  c.liveAppRules = without(b.liveAppRules, c.killSheetFlow);
  c.photoRanges = stretch(b.imageRules, QStringLiteral("- Hole size (open hole):"),
                          QStringLiteral("Then check the values against EACH OTHER"));
  c.disambiguation = stretch(b.imageRules, QStringLiteral("### STEP 3 — DISAMBIGUATE"), QStringLiteral("### STEP 5"));
  c.imageRules = without(without(b.imageRules, c.photoRanges), c.disambiguation);
  c.killLines = {QStringLiteral("- Show the organized data summary, then call navigate_and_fill right away."),
                 QStringLiteral("- After navigate_and_fill returns the kill sheet results, present a short summary."),
                 QStringLiteral("- Flag critical values: KMW > 14 ppg, MAASP < 500 psi, SICP < SIDPP.")};
  c.taskExecution = b.taskExecution;
  for (const QString& line : c.killLines) {
    const qsizetype at = c.taskExecution.indexOf(line);
    if (at < 0) continue;
    const bool lineBreak = at + line.size() < c.taskExecution.size() && c.taskExecution[at + line.size()] == u'\n';
    c.taskExecution.remove(at, line.size() + (lineBreak ? 1 : 0));
  }
  return c;
}

bool SystemPrompt::needsTripSheetSections(const std::optional<QString>& newestUserText,
                                          const std::optional<QString>& activeTool) {
  if (activeTool && activeTool->toLower().contains(QStringLiteral("trip"))) return true;
  return newestUserText && tripSheetWords().matches(*newestUserText);
}

QString SystemPrompt::briefFor(const BriefBlocks& b, const std::optional<QString>& activeTool,
                               const std::optional<QString>& newestUserText, const ToolSelection::Groups& groups,
                               bool hasImages, bool lean) {
  QString out;
  if (!lean) {
    for (const QString* block : {&b.coreRules, &b.identity, &b.generalRules, &b.liveAppRules, &b.replyFormat,
                                 &b.ruleKeeping, &b.liveFill, &b.taskExecution})
      section(out, *block);
    if (hasImages) section(out, b.imageRules);
    if (needsTripSheetSections(newestUserText, activeTool)) {
      section(out, b.tripSheetBuild);
      section(out, b.tripSheetRows);
    }
    return out;
  }
  // The blocks are the same on every call of a run: their cuts are made once.
  static thread_local std::optional<std::pair<size_t, LeanCuts>> cached;
  size_t key = 0;
  for (const QString* block : {&b.coreRules, &b.identity, &b.liveAppRules, &b.taskExecution, &b.imageRules})
    key = key * 31 + qHash(*block);
  if (!cached || cached->first != key) cached.emplace(key, LeanCuts::of(b));
  const LeanCuts& c = cached->second;
  for (const QString* block : {&c.coreHeading, &c.identity, &b.generalRules, &c.liveAppRules, &b.replyFormat,
                               &b.ruleKeeping, &c.taskExecution})
    section(out, *block);
  if (groups.contains(ToolGroup::killSheet)) {
    section(out, QStringLiteral("## KILL SHEET (this chat is about one)\n\n") +
                     c.killRules.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + c.killSheetFlow);
    section(out, b.liveFill);
    section(out, c.killLines.join(u'\n'));
    if (hasImages) {
      section(out, QStringLiteral("Kill sheet photo, the usual ranges:\n") + c.photoRanges);
      section(out, c.disambiguation);
    }
  }
  if (hasImages) section(out, c.imageRules);
  if (groups.contains(ToolGroup::tripSheet)) {
    section(out, b.tripSheetBuild);
    section(out, b.tripSheetRows);
  }
  return out;
}

QString SystemPrompt::replyLanguageName(const QString& code) {
  static const QList<std::pair<QString, QString>> names{
      {QStringLiteral("ar"), QStringLiteral("Arabic")},
      {QStringLiteral("es"), QStringLiteral("Spanish")},
      {QStringLiteral("pt"), QStringLiteral("Portuguese")},
      {QStringLiteral("ru"), QStringLiteral("Russian")},
      {QStringLiteral("zh"), QStringLiteral("Chinese (Mandarin, Simplified)")},
      {QStringLiteral("fr"), QStringLiteral("French")}};
  for (const auto& [c, name] : names)
    if (c == code) return name;
  return {};
}

QString SystemPrompt::personalSections(const PersonalContext& ctx, const std::optional<QString>& activeTool,
                                       const std::optional<int>& inputsStillNeeded) {
  QString out;
  if (ctx.signedIn) {
    if (!ctx.memoryContext.isEmpty()) out += ctx.memoryContext + u'\n';
    out += kMemoryInstructions + u'\n';
    out += u'\n';
    if (!ctx.summaryContext.isEmpty()) out += ctx.summaryContext + u'\n';
  }
  if (inputsStillNeeded && activeTool) {
    const QString n = QString::number(*inputsStillNeeded);
    out += QStringLiteral(
               "## ACTIVE TASK INPUT COUNT\nTool: %1\nRemaining inputs needed: %2\nSet total_required=%2 in every "
               "ask_user call.\nDo not use the tool schema field count. Use %2 exactly.\n\n")
               .arg(*activeTool, n);
  }
  if (!ctx.rules.isEmpty()) {
    out += QStringLiteral(
        "User-added rules (the user explicitly asked you to follow these; they take precedence over the built-in "
        "defaults "
        "above unless safety or data integrity is at risk):\n");
    const qsizetype from = std::max<qsizetype>(0, ctx.rules.size() - kRulesListed);
    for (qsizetype i = from; i < ctx.rules.size(); ++i)
      out +=
          QStringLiteral("  %1. %2\n")
              .arg(i + 1)
              .arg(AgentLogic::foldedRule(ConversationMemory::cutBeforePair(ctx.rules[i], AgentLogic::kMaxRuleLength)));
  }
  if (const QString name = replyLanguageName(ctx.languageCode); !name.isEmpty()) {
    out +=
        QStringLiteral(
            "## REPLY LANGUAGE\nThe user reads Kestrove in %1. Write every reply and every\nask_user question and "
            "option in "
            "%1, even if the user writes\nin English. Keep numbers, units (psi, ppg, bbl, ft, m), abbreviations such "
            "as\nSIDPP, SICP, KMW, ICP, FCP, MAASP and ECD, and tool arguments exactly as they\nare — only your "
            "wording "
            "changes.\n\n")
            .arg(name);
  }
  return out;
}
