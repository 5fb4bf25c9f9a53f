/*
 * Decides which sheet an assistant's fill goes to (a new one, the one on the screen or a saved
 * one) and gets the workspace ready for it. resolve() chooses from the sheet argument, the words
 * of the request, the saved names and whether the task is the same. prepare() carries the choice
 * out, saves a sheet that would be replaced and offers Undo, while peek() foretells the choice
 * without changing the sheet. They share one process-wide state, keyed by sheet kind, that is
 * emptied when the app's owner changes. markFilled() belongs after a fill, so that later edits by
 * the user are noticed.
 */
#include "agent/bridge/sheet_intent.h"

#include "agent/bridge/tool_names.h"
#include "agent/bridge/action_names.h"
#include "agent/bridge/agent_nav.h"
#include "agent/bridge/app_screens.h"
#include "core/auth/app_owner.h"
#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_strings.h"
#include "core/routing/navigator.h"
#include "core/runtime/clock.h"
#include "core/sheets/open_sheets.h"
#include "core/sheets/sheet_workspace.h"
#include "core/utils/json.h"
#include "core/widgets/app_feedback.h"
#include "l10n/assistant_answers_texts.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <map>

namespace {

// The sheet a fill action writes to.
std::optional<SheetKind> kindOfFill(const QString& action) {
  // Only these three actions fill a sheet. For any other action sheetOfCall() and forAction() give
  // nothing, and no sheet is prepared.
  if (action == agentactions::fillKillSheet) return SheetKind::liteKill;
  if (action == agentactions::fillTripSheet) return SheetKind::trip;
  if (action == agentactions::fillVolumeSheet) return SheetKind::holeVolumes;
  return std::nullopt;
}

// A word boundary that counts only letters and digits of any script. Unlike \b it sees an
// underscore as a gap, so "new" is found in "new_sheet".
const QString kBoundary =
    QStringLiteral("(?:(?<![\\p{L}\\p{N}])(?=[\\p{L}\\p{N}])|(?<=[\\p{L}\\p{N}])(?![\\p{L}\\p{N}]))");

// Every alternative of these patterns begins and ends with a letter or digit, so a word
// boundary in front is "no letter or digit before" and one at the end "none after": the
// one-sided tests mean the same and let the engine skip ahead to a possible first letter.
QRegularExpression intentJoined(const QStringList& items) {
  QStringList parts;
  for (QString item : items) {
    // Only an outer \b that touches the item's group gets the one-sided test; any \b left inside
    // is replaced by the full boundary below. Items without \b, such as the Russian stems, match
    // inside longer words on purpose of form: "нов" finds "новый".
    if (item.startsWith(QStringLiteral("\\b("))) item = QStringLiteral("(?<![\\p{L}\\p{N}])") + item.mid(2);
    if (item.endsWith(QStringLiteral(")\\b"))) item = item.chopped(2) + QStringLiteral("(?![\\p{L}\\p{N}])");
    parts << QStringLiteral("(?:") + item.replace(QStringLiteral("\\b"), kBoundary) + QLatin1Char(')');
  }
  return QRegularExpression(parts.join(QLatin1Char('|')), QRegularExpression::UseUnicodePropertiesOption);
}

// The patterns are in lower case and compiled without a case option, so callers must lower the
// text first. Each is built on first use and then kept.
const QRegularExpression& newWords() {
  static const QRegularExpression re = intentJoined({
      QStringLiteral("\\b(new|another|fresh|from scratch|start over|separate|make|create|build|prepare|generate|set "
                     "?up|start)\\b"),
      QStringLiteral("جديد|جديدة|أخرى|اخرى|آخر|من جديد|اعمل|اعملي|أنشئ|انشئ|جهز|جهّز|ابدأ|ابدا|سوي"),
      QStringLiteral("\\b(nuev[oa]|otr[oa]|crea|haz|prepara|genera|empieza)\\b"),
      QStringLiteral("\\b(nouve(au|lle)|une autre|un autre|cr[ée]e|fais|pr[ée]pare|g[ée]n[èe]re|commence)\\b"),
      QStringLiteral("\\b(nov[oa]|outr[oa]|cria|faz|prepara|gera|come[çc]a)\\b"),
      QStringLiteral("нов|друг|созда|сделай|подготов|начни"),
      QStringLiteral("新|另一|创建|制作|生成|开始"),
  });
  return re;
}

// These words outrank the new-words in resolve(): "add a new stand to the same sheet" matches both
// and continues the sheet on the screen.
const QRegularExpression& continueWords() {
  static const QRegularExpression re = intentJoined({
      QStringLiteral("\\b(continue|carry on|keep going|resume|(the )?same (sheet|one|trip|tally|kill "
                     "sheet)|(this|current|open|that) "
                     "(sheet|one|trip|tally|kill sheet)|(row|line|stand|joint) (no\\.? ?)?\\d+|(to|on|in|into) it)\\b"),
      QStringLiteral("كمل|كمّل|أكمل|اكمل|استمر|تابع|نفس الورقة|نفس الشيت|هذه الورقة|هذا الشيت|الورقة الحالية|الورقة "
                     "المفتوحة|عليها|عليه|إليها|اليها|الصف \\d+|السطر \\d+"),
      QStringLiteral(
          "\\b(contin[uú]a|continuar|sigue|seguir|la misma hoja|esta hoja|hoja actual|fila \\d+|a [eé]sta)\\b"),
      QStringLiteral(
          "\\b(continue|continuer|poursuis|la m[eê]me feuille|cette feuille|feuille actuelle|ligne \\d+)\\b"),
      QStringLiteral("\\b(continua|continuar|prossegue|a mesma folha|esta folha|folha atual|linha \\d+)\\b"),
      QStringLiteral("продолж|тот же лист|этот лист|текущий лист|строк[аеуи]? \\d+"),
      QStringLiteral("继续|同一张|这张表|这个表|当前的表|第\\s*\\d+\\s*行"),
  });
  return re;
}

// Consulted only when a request both names a saved sheet and holds a new-word. "Open Well 7 and
// prepare it" then opens Well 7, while "make a new one like Well 7" does not.
const QRegularExpression& openWords() {
  static const QRegularExpression re = intentJoined({
      QStringLiteral("\\b(open|load|reopen|resume|continue)\\b"),
      QStringLiteral("افتح|حمل|حمّل|استرجع"),
      QStringLiteral("\\b(abre|abrir|carga)\\b"),
      QStringLiteral("\\b(ouvre|ouvrir|charge)\\b"),
      QStringLiteral("\\b(abre|abrir|carrega)\\b"),
      QStringLiteral("открой|открыть|загрузи"),
      QStringLiteral("打开|载入|加载"),
  });
  return re;
}

// Weaker than the continue-words: a change word keeps the current sheet only when no new-word
// stands in the same request.
const QRegularExpression& changeWords() {
  static const QRegularExpression re = intentJoined({
      QStringLiteral("\\b(add|also|change|edit|update|fix|correct|modify|amend|append|insert|remove|delete)\\b"),
      QStringLiteral("أضف|اضف|ضيف|زد|أيضا|ايضا|كذلك|غير|غيّر|عدل|عدّل|حدث|حدّث|صحح|احذف"),
      QStringLiteral("\\b(a[ñn]ade|agrega|tambi[eé]n|cambia|edita|actualiza|corrige|quita|borra)\\b"),
      QStringLiteral("\\b(ajoute|aussi|[ée]galement|change|modifie|mets [àa] jour|corrige|supprime)\\b"),
      QStringLiteral("\\b(adiciona|acrescenta|tamb[eé]m|muda|altera|edita|atualiza|corrige|remove)\\b"),
      QStringLiteral("добав|также|тоже|измен|исправ|обнов|удали"),
      QStringLiteral("添加|加上|修改|更改|编辑|更新|改正|删除"),
  });
  return re;
}

// Used by asksSameAsBefore() alone; it has no part in the choice of a sheet.
const QRegularExpression& sameWords() {
  static const QRegularExpression re = intentJoined({
      QStringLiteral(
          "\\b(same as (before|last time|the last( one)?|the first( one)?|the other( one)?|the previous( one)?|well "
          "\\S+)|as before|like before|like last time|same (values|data|numbers|readings|pressures|inputs)|(the "
          ")?previous "
          "(values|data|numbers|readings))\\b"),
      QStringLiteral(
          "نفس القيم|نفس البيانات|نفس الأرقام|نفس الارقام|مثل السابق|مثل السابقة|زي السابق|زي اللي فات|كما سبق|كما في "
          "السابق|مثل قبل|زي قبل"),
      QStringLiteral(
          "\\b(igual que antes|como antes|como la anterior|los mismos (valores|datos)|mismos (valores|datos))\\b"),
      QStringLiteral(
          "\\b(comme avant|comme pr[ée]c[ée]demment|comme la pr[ée]c[ée]dente|m[êe]mes (valeurs|donn[ée]es))\\b"),
      QStringLiteral("\\b(como antes|igual a antes|como a anterior|mesmos (valores|dados))\\b"),
      QStringLiteral("как раньше|как прежде|как в прошлый раз|как в предыдущ|те же (значения|данные)"),
      QStringLiteral("和之前一样|跟之前一样|与之前相同|同上|一样的数据|相同的数据"),
  });
  return re;
}

// A sheet the assistant filled, watched for the user's changes after the fill.
struct FillMark {
  // Held weakly, so that watching a sheet does not keep its workspace alive after the screen lets
  // it go.
  std::weak_ptr<SheetWorkspace> workspace;
  bool edited = false;
  QMetaObject::Connection watch;
};

// The int keys are SheetKind values. savedNames is a copy of at most ten names from the last
// listing, there for callers that cannot wait for a new one.
struct IntentState {
  std::map<int, QStringList> savedNames;  // by SheetKind
  std::map<int, QString> builtIn;         // task key by SheetKind
  std::map<int, std::shared_ptr<FillMark>> filled;
  bool ownerWatched = false;
};

void clearState(IntentState& s) {
  s.savedNames.clear();
  s.builtIn.clear();
  // Dropping a mark does not end its signal connection, so each watch is cut before the map is
  // emptied. ownerWatched is left alone, or the next use would connect to the owner a second time.
  for (auto& [kind, mark] : s.filled) QObject::disconnect(mark->watch);
  s.filled.clear();
}

IntentState& intentState() {
  static IntentState s;
  if (!s.ownerWatched) {
    // Set before connecting, so the state is hooked to the owner notifier once in the process.
    // When the owner changes, names and tasks remembered for the previous one are dropped.
    s.ownerWatched = true;
    QObject::connect(&AppOwner::notifier(), &ChangeNotifier::changed, [] { clearState(intentState()); });
  }
  return s;
}

// An exact match, apart from case, always comes first. Otherwise a part of a name is enough if it
// fits one name only: with "Well 7" and "Well 71" saved, "well 7" finds the first exactly, while
// "well" fits both and finds none.
std::optional<QString> findName(const QStringList& names, const QString& argument) {
  for (const QString& n : names)
    if (n.compare(argument, Qt::CaseInsensitive) == 0) return n;
  // One or two characters would fit too many names by chance, so they count only as a full name.
  if (argument.size() < 3) return std::nullopt;
  const QString lower = argument.toLower();
  std::optional<QString> only;
  for (const QString& n : names)
    if (n.toLower().contains(lower)) {
      if (only) return std::nullopt;
      only = n;
    }
  return only;
}

// The longest saved name standing in the request as whole words wins. With "Well 7" and "Well 7
// ST1" saved, "open well 7 st1" gives the second; "open well 71" gives neither, because a digit
// follows the 7. The request must already be in lower case.
std::optional<QString> namedIn(const QStringList& names, const QString& lowerRequest) {
  std::optional<QString> best;
  int bestLength = 0;
  for (const QString& n : names) {
    const QString key = n.trimmed().toLower();
    if (key.size() < 3 || key.size() <= bestLength || !lowerRequest.contains(key)) continue;  // no pattern to build
    // The name is escaped, so a dot or bracket in it is matched as itself and cannot change the
    // pattern.
    const QRegularExpression whole(
        QStringLiteral("(^|[^\\p{L}\\p{N}])") + QRegularExpression::escape(key) + QStringLiteral("($|[^\\p{L}\\p{N}])"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!whole.match(lowerRequest).hasMatch()) continue;
    best = n;
    bestLength = key.size();
  }
  return best;
}

QString logText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

// Gives back what was saved, or nothing when there was no need: an empty sheet, or a named one
// without unsaved changes. The raw pointer must stay valid across the waits; prepare() sees to
// that by holding the shared pointer. An exception from saving passes through prepare() and stops
// it before the sheet is replaced.
QCoro::Task<std::optional<SavedFirst>> saveFirst(SheetWorkspace* ws, QList<SavedSheetEntry> saved) {
  if (!ws->hasData()) co_return std::nullopt;
  const std::optional<QString> name = ws->sheetName();
  if (name && !ws->isDirty()) co_return std::nullopt;
  // A named sheet is saved under its own name. The flag in SavedFirst is false here and true for a
  // copy under a made-up name.
  if (name) {
    auto saving = ws->save(*name);
    co_await saving;
    co_return SavedFirst{*name, false};
  }
  const QString base = SheetIntent::beforeName(ws->kind(), Clock::instance().now());
  QStringList taken;
  for (const SavedSheetEntry& e : saved) taken << e.name.toLower();
  QString candidate = base;
  // Counts up until the name is free, ignoring case. With the base name and its "(2)" taken, the
  // loop tries both and stops at "(3)".
  for (int n = 2; taken.contains(candidate.toLower()); ++n) candidate = base + QStringLiteral(" (%1)").arg(n);
  auto saving = ws->save(candidate);
  co_await saving;
  co_return SavedFirst{candidate, true};
}

// Without a navigator there is nowhere to show the offer, and the saved copy simply stays in the
// list. The action holds the shared pointer, so the workspace is still there when Undo is pressed.
void offerUndo(std::shared_ptr<SheetWorkspace> ws, const SavedFirst& saved) {
  Navigator* nav = agentNavigatorKey().navigator();
  if (!nav) return;
  const AppLocalizations& strings = AppStrings::current();
  AppFeedback::showAction(nav, assistantAnswersTexts(strings).vessioSavedFirst(saved.name),
                          assistantAnswersTexts(strings).assistantUndo(),
                          [ws, saved] { startDetached(SheetIntent::undo(ws, saved), QStringLiteral("Vessio")); });
}

}  // namespace

// The saved names go along so that the next call can pick a valid one; the key is left out when
// there are none. "nothing_was_filled" also keeps ScreenTables::of() from making a table of this
// answer.
Json SheetIntentError::toJson() const {
  Json out{
      {"error", json::toStd(message_)}, {"field", "sheet"}, {"expected", "new | current | the name of a saved sheet"}};
  if (!saved_.isEmpty()) {
    Json names = Json::array();
    for (const QString& n : saved_) names.push_back(json::toStd(n));
    out["saved_sheets"] = names;
  }
  out["nothing_was_filled"] = true;
  return out;
}

// Tells the model what was done with the sheet. After a failed preparation there is no intent, and
// the object stays empty unless a sheet had been saved before the failure.
Json SheetPrep::note() const {
  Json out = Json::object();
  if (intent) {
    out["sheet_intent"] = intent->pick == SheetPick::newSheet          ? "new"
                          : intent->pick == SheetPick::continueCurrent ? "continue"
                                                                       : "open_saved";
    if (intent->pick == SheetPick::openSaved && intent->name) out["opened_saved"] = json::toStd(*intent->name);
  }
  if (savedFirst) {
    out["saved_first"] = savedFirst->toJson();
    out["say_in_one_line"] =
        json::toStd(QStringLiteral("Saved \"%1\" first; Undo on the screen brings it back.").arg(savedFirst->name));
  }
  return out;
}

// The outer optional says whether the call works on a sheet at all; the inner one holds the sheet
// argument, if there was one. An empty inner value leaves the choice to the words of the request.
std::optional<std::pair<SheetKind, std::optional<Json>>> SheetIntent::sheetOfCall(const QString& tool,
                                                                                  const Json& input) {
  auto arg = [&](const Json& from) -> std::optional<Json> {
    if (const Json* s = json::find(from, "sheet")) return *s;
    return std::nullopt;
  };
  if (tool == agenttools::navigateAndFill) {
    std::optional<Json> sheet = arg(input);
    if (!sheet) {
      // start_fresh stands in only when no sheet argument was given: true becomes "new" and false
      // "current". With neither, the argument stays empty.
      if (const std::optional<bool> fresh = json::boolean(input, "start_fresh"))
        sheet = Json(*fresh ? "new" : "current");
    }
    return std::make_pair(SheetKind(SheetKind::advancedKill), sheet);
  }
  if (tool == agenttools::performAction) {
    const QString action = json::textOr(input, "action");
    const std::optional<SheetKind> kind = kindOfFill(action);
    if (!kind) return std::nullopt;
    std::optional<Json> sheet = arg(input);
    // The argument may stand beside the action or inside its data; the outer one wins.
    if (!sheet)
      if (const Json* data = json::object(input, "data")) sheet = arg(*data);
    return std::make_pair(*kind, sheet);
  }
  if (tool == agenttools::holeVolumes) return std::make_pair(SheetKind(SheetKind::holeVolumes), arg(input));
  return std::nullopt;
}

// Answers at once from the names kept by the last prepare(), so it can differ from the real
// outcome when sheets were saved or removed since. No value means either that the tool has no
// sheet or that the call would be refused.
std::optional<SheetPick> SheetIntent::peek(const QString& tool, const Json& input, const Json& turn) {
  const auto call = sheetOfCall(tool, input);
  if (!call) return std::nullopt;
  const std::optional<OpenSheet> open = OpenSheets::ofKind(call->first);
  // With no sheet of this kind open yet, one is assumed to hold data, so that "current" is not
  // refused before the screen has opened.
  const bool holds = !open || open->workspace->hasData();
  const std::optional<QString> task = taskOf(turn);
  IntentState& s = intentState();
  const auto built = s.builtIn.find(int(call->first));
  const bool same = task && built != s.builtIn.end() && built->second == *task;
  const auto names = s.savedNames.find(int(call->first));
  try {
    return resolve(same, holds, json::textOr(turn, "request"),
                   names == s.savedNames.end() ? QStringList() : names->second, call->second)
        .pick;
  } catch (const SheetIntentError&) {
    return std::nullopt;
  }
}

// The order of the tests is the rule here: a saved name in the argument, a saved name in the
// request, "current", "new", continue-words, change-words, the same task, and last a new sheet.
// Moving one test changes which sheet gets written to. It only reads its arguments, and it throws
// when the argument cannot be met.
SheetChoice SheetIntent::resolve(bool sameTask, bool hasSheet, const QString& request, const QStringList& saved,
                                 const std::optional<Json>& sheet) {
  if (sheet && !sheet->is_null() && !sheet->is_string())
    throw SheetIntentError(
        QStringLiteral(
            "sheet must be \"new\", \"current\" or the name of a saved sheet; nothing on the screen changed."),
        saved);
  // A null, missing or blank argument counts as not given, and the request decides.
  const QString argument = sheet && sheet->is_string() ? json::toQ(sheet->get<std::string>()).trimmed() : QString();
  const QString lowerArg = argument.toLower();
  const bool isNew = lowerArg == QLatin1String("new");
  const bool isCurrent = lowerArg == QLatin1String("current");
  if (!argument.isEmpty() && !isNew && !isCurrent) {
    const std::optional<QString> found = findName(saved, argument);
    if (!found)
      throw SheetIntentError(
          QStringLiteral(
              "No saved sheet of this kind is called \"%1\". Use sheet \"new\" or \"current\", or one of the "
              "saved names; nothing on the screen changed.")
              .arg(argument),
          saved);
    return SheetChoice{SheetPick::openSaved, *found};
  }
  const QString lower = request.toLower();
  const bool wantsNew = isNew || newWords().match(lower).hasMatch();
  // A saved name in the request is tried before "current", so "current" together with "continue
  // Well 7" opens Well 7. Only an explicit "new" skips this step.
  if (!isNew) {
    if (const std::optional<QString> named = namedIn(saved, lower))
      if (!wantsNew || openWords().match(lower).hasMatch()) return SheetChoice{SheetPick::openSaved, *named};
  }
  if (isCurrent) {
    if (hasSheet) return SheetChoice{SheetPick::continueCurrent, std::nullopt};
    throw SheetIntentError(
        QStringLiteral(
            "sheet \"current\" was asked for, but the screen holds no sheet. Use sheet \"new\", or the name of "
            "a saved sheet; nothing changed."),
        saved);
  }
  if (isNew) return SheetChoice{SheetPick::newSheet, std::nullopt};
  // hasSheet is not asked here: clear words to continue give the current sheet even when it is
  // empty, whereas the argument "current" is refused in that case.
  if (continueWords().match(lower).hasMatch()) return SheetChoice{SheetPick::continueCurrent, std::nullopt};
  if (!wantsNew && changeWords().match(lower).hasMatch()) return SheetChoice{SheetPick::continueCurrent, std::nullopt};
  // The new-words are passed over here on purpose of order: a second fill in the same turn sees
  // the same "make a kill sheet" request and has to go on with the sheet the first fill began.
  // Within a task only the argument "new" forces another sheet.
  if (sameTask && hasSheet) return SheetChoice{SheetPick::continueCurrent, std::nullopt};
  return SheetChoice{SheetPick::newSheet, std::nullopt};
}

// Runs before the fill: list, choose, save, then open or clear. Arguments are taken by value
// because the coroutine outlives the call expression at its first wait. A refusal comes back in
// prep.error, not as an exception.
QCoro::Task<SheetPrep> SheetIntent::prepare(std::shared_ptr<SheetWorkspace> ws, Json turn, std::optional<Json> sheet,
                                            bool allowNew, bool clear) {
  const int kind = int(ws->kind());
  QList<SavedSheetEntry> saved;
  try {
    auto listing = ws->listSaved();
    saved = co_await listing;
  } catch (...) {
    // A failed listing does not stop the fill. It goes on with no saved names, so a call that asks
    // for a saved sheet by name is refused, while new and current still work.
    qDebug().noquote() << "Saved sheets not listed for Vessio:" << logText(std::current_exception());
    saved.clear();
  }
  QStringList names;
  for (const SavedSheetEntry& e : saved) names << e.name;
  // Only ten names are kept for peek() and screenLine(); the choice below uses the full list.
  intentState().savedNames[kind] = names.mid(0, 10);
  const std::optional<QString> task = taskOf(turn);
  // Looked up after the wait, because the owner can change while the listing runs and empty the
  // map, which would leave an earlier iterator invalid.
  auto built = intentState().builtIn.find(kind);
  const bool same = task && built != intentState().builtIn.end() && built->second == *task;

  SheetPrep prep;
  SheetChoice choice;
  try {
    choice = resolve(same, ws->hasData(), json::textOr(turn, "request"), names, sheet);
  } catch (const SheetIntentError& e) {
    prep.error = e.toJson();
    co_return prep;
  }
  // A caller that rules out a new sheet gets the current one instead, and then nothing is saved or
  // cleared.
  if (!allowNew && choice.pick == SheetPick::newSheet) choice.pick = SheetPick::continueCurrent;

  if (choice.pick == SheetPick::openSaved) {
    const QString wanted = choice.name.value_or(QString());
    // A sheet that is already on the screen is used as it stands, with its unsaved changes, and is
    // neither saved nor opened again.
    const bool alreadyOpen =
        ws->hasData() && ws->sheetName() && ws->sheetName()->compare(wanted, Qt::CaseInsensitive) == 0;
    if (!alreadyOpen) {
      auto saving = saveFirst(ws.get(), saved);
      // The present sheet has to be saved before another is opened in the same workspace, or its
      // unsaved changes would be lost.
      prep.savedFirst = co_await saving;
      bool opened = false;
      for (const SavedSheetEntry& e : saved)
        if (e.name.compare(wanted, Qt::CaseInsensitive) == 0) {
          auto opening = ws->open(e);
          opened = co_await opening;
          break;
        }
      if (!opened) {
        Json error{
            {"error",
             json::toStd(QStringLiteral("The saved sheet \"%1\" could not be read; nothing was filled.").arg(wanted))},
            {"field", "sheet"}};
        // The earlier sheet may already have been saved by now, so the error reports that too. The
        // task is not recorded on this path.
        if (prep.savedFirst) error["saved_first"] = prep.savedFirst->toJson();
        prep.error = error;
        co_return prep;
      }
    }
  } else if (choice.pick == SheetPick::newSheet && ws->hasData()) {
    // The assistant's own unsaved sheet of this task goes without a copy only while the user
    // has not touched it since the fill; anything else is saved first.
    const auto mark = intentState().filled.find(kind);
    // All three must hold: the kind was marked after a fill, the mark belongs to this very
    // workspace, and no change has been signalled since.
    const bool untouched =
        mark != intentState().filled.end() && mark->second->workspace.lock() == ws && !mark->second->edited;
    // If the assistant fills an unnamed sheet and starts it over in the same task, no copy is
    // kept. One edit by the user, a name or another task is enough to have it saved first.
    const bool droppable = same && !ws->sheetName() && untouched;
    if (!droppable) {
      auto saving = saveFirst(ws.get(), saved);
      prep.savedFirst = co_await saving;
    }
    if (clear) ws->startNew();
  }
  // Recorded only once the sheet is ready, so a refused call does not pass for work on the task. A
  // turn without a task key leaves the earlier entry in place.
  if (task) intentState().builtIn[kind] = *task;
  if (prep.savedFirst) offerUndo(ws, *prep.savedFirst);
  prep.intent = choice;
  co_return prep;
}

// No value means there is nothing to prepare: the action fills no sheet, or no sheet of its kind
// is open. A refused choice does give a value, with its error set.
QCoro::Task<std::optional<SheetPrep>> SheetIntent::forAction(QString action, std::optional<Json> sheet, Json turn) {
  const std::optional<SheetKind> kind = kindOfFill(action);
  if (!kind) co_return std::nullopt;
  const std::optional<OpenSheet> open = OpenSheets::ofKind(*kind);
  if (!open || !open->workspace) co_return std::nullopt;
  auto preparing = prepare(open->workspace, std::move(turn), std::move(sheet));
  co_return co_await preparing;
}

// Takes out "sheet", which steers the choice and is no field to fill, and adds the marks for the
// fill. "_append" is set only when the current sheet is continued; without a preparation it stays
// out.
Json SheetIntent::actionData(const QString& action, const Json& data, const std::optional<SheetPrep>& prep) {
  Json out = data.is_object() ? data : Json::object();
  out.erase("sheet");
  if (action == agentactions::fillKillSheet) out["_screen"] = "lite";
  if (prep && prep->intent && prep->intent->pick == SheetPick::continueCurrent) out["_append"] = true;
  return out;
}

// Lists again, because the copy was saved after prepare() made its listing. The name must match
// exactly. False means that the copy is gone or that listing or opening failed.
QCoro::Task<bool> SheetIntent::undo(std::shared_ptr<SheetWorkspace> ws, SavedFirst saved) {
  try {
    auto listing = ws->listSaved();
    const QList<SavedSheetEntry> entries = co_await listing;
    for (const SavedSheetEntry& e : entries)
      if (e.name == saved.name) {
        auto opening = ws->open(e);
        co_return co_await opening;
      }
    co_return false;
  } catch (...) {
    qDebug().noquote() << "Vessio undo failed:" << logText(std::current_exception());
    co_return false;
  }
}

// Gives the 1-based number of the user message that began the present task, or 0 without any.
// After "make a kill sheet", the question "What is the SIDPP?" and the answer "500 psi", it gives
// 1; had the assistant asked nothing, it would give 2.
int SheetIntent::taskStart(const QList<TaskMessage>& messages) {
  QList<int> users;
  for (int i = 0; i < messages.size(); ++i)
    if (messages[i].user) users << i;
  if (users.isEmpty()) return 0;
  static const QRegularExpression question(QStringLiteral("[?？؟]\\s*$"));
  int k = users.size() - 1;
  while (k > 0) {
    const int at = users[k];
    if (at == 0) break;
    const TaskMessage& before = messages[at - 1];
    if (before.user) break;
    // The message before must be the assistant's and must ask something, either by its flag or by
    // a closing question mark, Arabic and full-width ones included.
    if (!before.asks && !question.match(before.text.trimmed()).hasMatch()) break;
    const QString answer = messages[at].text.trimmed();
    // An answer of more than 8 words, an empty one or one with a new-word is taken as a job of its
    // own and ends the walk back.
    if (answer.isEmpty() || answer.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() > 8 ||
        newWords().match(answer.toLower()).hasMatch())
      break;
    --k;
  }
  return k + 1;
}

// Makes a key such as "c1#3" from the chat and the number of user texts. If the third text only
// answers a question and task_from is 1, the key is "c1#1", the same as in the first turn, and so
// the task counts as the same.
std::optional<QString> SheetIntent::taskOf(const Json& turn) {
  const QString chat = json::textOr(turn, "chat");
  const Json* texts = json::list(turn, "user_texts");
  long long n = texts ? static_cast<long long>(texts->size()) : 0;
  if (chat.isEmpty() && n == 0) return std::nullopt;
  // A task_from outside 1 to n is ignored, and the latest user text then counts as the start.
  if (const std::optional<long long> from = json::whole(turn, "task_from"); from && *from > 0 && *from <= n) n = *from;
  return chat + QLatin1Char('#') + QString::number(n);
}

QString SheetIntent::beforeName(SheetKind kind, const QDateTime& at) { return AgentNav::beforeName(kind, at); }

// Describes the top sheet in one line, with its state and the rule for the sheet argument. No
// value when no sheet is open.
std::optional<QString> SheetIntent::screenLine() {
  const std::optional<OpenSheet> top = OpenSheets::top();
  if (!top || !top->workspace) return std::nullopt;
  const SheetWorkspace& ws = *top->workspace;
  const SheetKind kind = ws.kind();
  // The route's own name is used only while it is active; otherwise, or when it is empty, the
  // usual route of the kind stands in.
  QString route = top->route && top->isActive() ? top->route->name() : QString();
  if (route.isEmpty()) route = kind.route();
  QStringList parts{route + QStringLiteral(" (") + kind.name() + QLatin1Char(')')};
  if (ws.hasData()) {
    parts << QStringLiteral("has data");
    parts << (ws.sheetName() ? QStringLiteral("named \"%1\"").arg(*ws.sheetName()) : QStringLiteral("no name"));
    parts << (ws.isDirty() ? QStringLiteral("unsaved changes") : QStringLiteral("saved"));
    parts << (builtByVessio(kind) ? QStringLiteral("built by Vessio") : QStringLiteral("by the user"));
  } else {
    parts << QStringLiteral("empty");
  }
  // These names come from the last prepare() of this kind, so none are listed before the first one
  // or after the state was cleared.
  const auto names = intentState().savedNames.find(int(kind));
  if (names != intentState().savedNames.end() && !names->second.isEmpty()) {
    QStringList quoted;
    for (const QString& n : names->second) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    parts << QStringLiteral("saved of this kind: ") + quoted.join(QStringLiteral(", "));
  }
  return parts.join(QStringLiteral("; ")) + QStringLiteral(
                                                ". A new job is a new sheet (the app saves what is there first); pass "
                                                "sheet \"current\" only to work on this one, "
                                                "or a saved name to open it.");
}

// True from the first prepare() of this kind that got through with a task key until the state is
// cleared.
bool SheetIntent::builtByVessio(SheetKind kind) { return intentState().builtIn.count(int(kind)) > 0; }

bool SheetIntent::asksSameAsBefore(const QString& text) { return sameWords().match(text.toLower()).hasMatch(); }

// Call this after the fill has written its values: each change signalled from then on counts as
// the user's edit, and the fill's own changes would too.
void SheetIntent::markFilled(const std::shared_ptr<SheetWorkspace>& ws) {
  if (!ws) return;
  IntentState& s = intentState();
  const int kind = int(ws->kind());
  // The old watch is cut before its mark is replaced, so each kind has one live watch at most.
  if (auto old = s.filled.find(kind); old != s.filled.end()) QObject::disconnect(old->second->watch);
  auto mark = std::make_shared<FillMark>();
  mark->workspace = ws;
  // The handler holds the mark weakly: the map alone owns it, and a signal that comes after the
  // mark is gone does nothing.
  std::weak_ptr<FillMark> weak = mark;
  mark->watch = QObject::connect(&ws->listenable(), &ChangeNotifier::changed, [weak] {
    if (auto m = weak.lock()) m->edited = true;
  });
  s.filled[kind] = mark;
}

// Clears names, tasks and edit watches as an owner change does; the sheets themselves are not
// touched.
void SheetIntent::forgetAll() { clearState(intentState()); }
