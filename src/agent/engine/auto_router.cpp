#include "agent/engine/auto_router.h"

#include "agent/bridge/app_screens.h"
#include "agent/checks/request_check.h"
#include "agent/model/model_router.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

using RE = QRegularExpression;

const RE& re(const char* pattern, RE::PatternOptions options = RE::NoPatternOption) {
  // One compiled pattern per call site (each caller passes a literal).
  thread_local std::vector<std::pair<const char*, RE>> cache;
  for (auto& [p, r] : cache)
    if (p == pattern) return r;
  cache.emplace_back(pattern, RE(QString::fromUtf8(pattern), options));
  return cache.back().second;
}

bool has(const char* pattern, const QString& text, RE::PatternOptions options = RE::NoPatternOption) {
  return re(pattern, options).match(text).hasMatch();
}

// The shared signals of both the router and the advisor.
constexpr const char* kEditWords =
    "\\b(add|append|insert|update|fill|merge|combine|compine|join|compare)\\b|أضف|اضف|ضيف|حدث|حدّث|املأ|املا|ادمج|دمج|"
    "اجمع|قارن";
constexpr const char* kRetry =
    "\\b(not good|no good|not what|not right|not correct|not working|wrong|very bad|bad results?|terrible|try "
    "again|try "
    "(with )?(a )?better|do it better|better way|redo|rebuild|start over)\\b|مش كويس|مو زين|مش مظبوط|مو صحيح|غير "
    "صحيح|غلط|سيء|سيئ|وحش|بطريقة أفضل|بشكل أفضل|بطريقة احسن|بشكل احسن|حاول مرة|من جديد";
constexpr const char* kWellControl =
    "\\b(kick|shut[- ]?in|well control|kill (method|the well|mud)|driller'?s method|wait and "
    "weight|volumetric|bullhead|stripping|gas migration|maasp|kick tolerance|pit gain|flow check)\\b|ركلة|السيطرة على "
    "البئر|غلق البئر|قتل البئر|طريقة الحفار|هجرة الغاز";
constexpr const char* kHeavyWords =
    "\\b(compare|comparison|design|optimi[sz]e|troubleshoot|root "
    "cause|recommend|review|evaluate|analy[sz]e|analysis|pros "
    "and cons|step[- ]by[- ]step|plan (a|the|my|our)|well "
    "plan|program)\\b|قارن|مقارنة|صمم|تصميم|حلل|تحليل|راجع|اقترح|خطة|برنامج";
constexpr const char* kNumber = "\\d+(\\.\\d+)?";
constexpr const char* kNumberedPart = "^\\s*(\\d+[.)]|[-•*])\\s";
constexpr const char* kFormulaWords =
    "\\b(formulas?|equations?|running total|cumulative)\\b|معادل|صيغة|صيغ|مجموع تراكمي";
constexpr const char* kFileNouns =
    "\\b(files?|sheets?|excel|xlsx|workbooks?|spreadsheets?|tally|tallies|tables?|pdfs?|word|docx|report)\\b|ملف|جدول|"
    "اكسل|إكسل|تقرير";
constexpr const char* kChangeWords =
    "\\b(fix|correct|repair|arrange|rearrange|display|reformat|format|sort|change|edit|delete|remove|replace|rename|"
    "move)\\b|صحح|اصلح|أصلح|رتب|عدل|عدّل|احذف|غير|غيّر|استبدل";
constexpr const char* kConversion = "\\b(convert|turn .* into|save .* as|export)\\b|حول|حوّل|صدر";
constexpr const char* kFollowUp =
    "^(and|also|what about|how about|then|but|why|continue|go on|more|fix|redo|again|same|and "
    "in)\\b|^(و|طيب|كمل|كمّل|ليه|لماذا|وماذا|نفس)";
constexpr const char* kCurrentFacts =
    "\\b(price|prices|pricing|how much does .* cost|latest|newest|this year|news|new edition|current "
    "(price|edition|version|rate|standard)|today'?s (price|rate))\\b|سعر|أسعار|اسعار|أحدث|احدث|هذا العام|هذه "
    "السنة|أخبار|اخبار|إصدار جديد|الإصدار الجديد";
constexpr const char* kDefinition =
    "^(what is|what's|what are|what does|define|meaning of)\\b|^(ما هو|ما هي|ما معنى|عرف|عرّف)";

int countMatches(const char* pattern, const QString& text, RE::PatternOptions options = RE::NoPatternOption) {
  int n = 0;
  auto it = re(pattern, options).globalMatch(text);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

bool isFileJob(const QString& text, int attachments, int keptFiles) {
  if (attachments >= 2) return true;
  if (attachments == 1) {
    if (has(kEditWords, text)) return true;
    return !(has(kConversion, text) || expectedFiles(text) < 1);
  }
  if (keptFiles > 0 && (has(kEditWords, text) || has(kChangeWords, text)) && has(kFileNouns, text)) return true;
  if (keptFiles > 0 && has(kFormulaWords, text)) return true;
  return expectedFiles(text) >= 1 && !has(kConversion, text);
}

bool isHeavy(const QString& request, const QString& text) {
  if (text.size() > 600) return true;
  if (request.count(QLatin1Char('?')) + request.count(QChar(0x061F)) >= 3) return true;
  if (countMatches(kNumberedPart, request, RE::MultilineOption) >= 3) return true;
  if (countMatches(kNumber, text) >= 12) return true;
  return has(kHeavyWords, text);
}

}  // namespace

QString autoReasonName(AutoReason r) {
  switch (r) {
    case AutoReason::appScreen: return QStringLiteral("appScreen");
    case AutoReason::wellControl: return QStringLiteral("wellControl");
    case AutoReason::retry: return QStringLiteral("retry");
    case AutoReason::fileJob: return QStringLiteral("fileJob");
    case AutoReason::heavy: return QStringLiteral("heavy");
    case AutoReason::currentFacts: return QStringLiteral("currentFacts");
    case AutoReason::simple: return QStringLiteral("simple");
    case AutoReason::followUp: return QStringLiteral("followUp");
  }
  return {};
}

AutoPick AutoRouter::pick(int attachments, int keptFiles, std::optional<ThinkingMode> lastMode, const QString& request,
                          bool afterScreen, bool localCommand) {
  const QString text = request.trimmed().toLower();
  if (attachments == 0) {
    if (localCommand || AppScreens::isScreenJob(text, keptFiles) || (afterScreen && AppScreens::followsScreen(text)))
      return {ThinkingMode::fast, AutoReason::appScreen};
  }
  if (has(kWellControl, text)) return {ThinkingMode::accuratePlus, AutoReason::wellControl};
  if (lastMode && text.size() <= 200 && has(kRetry, text))
    return {*lastMode == ThinkingMode::fast ? ThinkingMode::deeper : *lastMode, AutoReason::retry};
  if (isFileJob(text, attachments, keptFiles)) return {ThinkingMode::deeper, AutoReason::fileJob};
  if (isHeavy(request, text)) return {ThinkingMode::deeper, AutoReason::heavy};
  if (has(kCurrentFacts, text, RE::CaseInsensitiveOption)) return {ThinkingMode::deeper, AutoReason::currentFacts};
  if (!lastMode || *lastMode == ThinkingMode::fast || attachments > 0 || text.size() > 80)
    return {ThinkingMode::fast, AutoReason::simple};
  // A short follow-up of a careful answer stays in its mode: the model router's own tests
  // of a reply that leans on what came before, or that asks to change it.
  if (has(kFollowUp, text) || ModelRouter::isContextDependent(text) || ModelRouter::asksForChange(text))
    return {*lastMode, AutoReason::followUp};
  return {ThinkingMode::fast, AutoReason::simple};
}

ThinkingMode AutoRouter::chosenMode(int attachments, ThinkingMode fixed, bool anyWorkbook, int keptFiles,
                                    const QString& request, bool afterScreen) {
  if ((fixed == ThinkingMode::deeper || fixed == ThinkingMode::accuratePlus) && attachments == 0) {
    const QString text = request.trimmed().toLower();
    if (AppScreens::isScreenJob(text, keptFiles) || (afterScreen && AppScreens::followsScreen(text)))
      return ThinkingMode::fast;
  }
  if (fixed == ThinkingMode::fast && fastWorkbookEdit(anyWorkbook, request)) return ThinkingMode::deeper;
  return fixed;
}

bool AutoRouter::fastWorkbookEdit(bool anyWorkbook, const QString& request) {
  return anyWorkbook && has(kEditWords, request.trimmed().toLower());
}

bool AutoRouter::draftGoesToEngine(int attachments, ThinkingMode mode, bool anyWorkbook, int keptFiles,
                                   std::optional<ThinkingMode> lastMode, const QString& draft) {
  if (attachments == 0) return false;
  const ThinkingMode m = mode == ThinkingMode::automatic ? pick(attachments, keptFiles, lastMode, draft).mode
                                                         : chosenMode(attachments, mode, anyWorkbook, keptFiles, draft);
  return m == ThinkingMode::deeper || m == ThinkingMode::accuratePlus;
}

std::optional<ModeSuggestion> ModeAdvisor::suggest(int attachments, ThinkingMode mode, int keptFiles,
                                                   const QString& request) {
  if (mode == ThinkingMode::automatic) return std::nullopt;
  const QString text = request.trimmed().toLower();
  const bool fileSignal = attachments >= 2 || (attachments == 1 && has(kEditWords, text));
  const bool retrySignal = keptFiles > 0 && has(kRetry, text);
  if (mode == ThinkingMode::fast && (fileSignal || retrySignal))
    return ModeSuggestion{ThinkingMode::deeper, ModeAdviceReason::fileJob};
  if (mode == ThinkingMode::fast && has(kWellControl, text))
    return ModeSuggestion{ThinkingMode::accuratePlus, ModeAdviceReason::wellControl};
  if (mode != ThinkingMode::fast && attachments == 0 && text.size() <= 80 && has(kDefinition, text))
    return ModeSuggestion{ThinkingMode::fast, ModeAdviceReason::simpleQuestion};
  return std::nullopt;
}
