#include "agent/bridge/app_screens.h"

#include "agent/bridge/tool_names.h"
#include "core/routing/navigator.h"

#include <QRegularExpression>
#include <QHash>
#include <algorithm>
#include <array>
#include <QSet>

namespace {

// Patterns over lower-cased text, ASCII word boundaries, compiled once.
QRegularExpression lowerPattern(const QString& source) { return QRegularExpression(source); }

QStringList tallyNext() {
  return {"Save it under another name", "Export it as PDF", "Export it as Excel", "Combine it with another saved tally",
          "Add joints to it"};
}

// The screen triggers, read in one pass over the text. One pattern of every trigger cost
// about 100 ms on a 1 MB message: over text outside ASCII, or a letter that starts some
// trigger, the engine tried every alternative at every character. Now:
// - alternatives that are plain words with letters outside ASCII (the Arabic, Russian and
//   Chinese names) are looked up as texts: finding one is a match;
// - every other alternative names texts that any match of it holds ("kill" or "sheet" for
//   "kill ?sheets?"); a row's pattern runs only when the pass found one of its texts;
// - the patterns run over a copy in which every character outside ASCII that they do not
//   name is one ASCII placeholder, which they treat alike (no word, digit or space) and
//   which the engine skips fast. A pattern that could match any character (".", a negated
//   class, \W, \S, \D) turns the copy off.
struct TriggerIndex {
  // One alternative left as a pattern. Each runs on its own, and only when the pass found
  // one of its texts: the row's alternatives joined in one pattern cost a try of every
  // alternative at every character of the text.
  struct Alternative {
    QRegularExpression pattern;
    std::vector<int> texts;  // one of these is in every match of the pattern
    bool always = false;     // the alternative names no such text
  };
  struct Row {
    const VessioScreen* row;
    std::vector<Alternative> alternatives;
  };
  struct Text {
    QString text;
    int row = -1;  // a plain word: its row matches when it is found; -1: a pattern's text
  };
  std::vector<Row> rows;
  std::vector<Text> texts;
  std::array<std::vector<int>, 128> asciiFirst;  // texts by their first character
  // Texts by a first character beyond ASCII: a table over every UTF-16 unit (an index into
  // otherLists, or -1), since a hash lookup at every letter of a long Arabic text cost more
  // than all the rest of the pass.
  std::vector<int> otherFirst = std::vector<int>(0x10000, -1);
  std::vector<std::vector<int>> otherLists;
  std::vector<char> named = std::vector<char>(0x10000, 0);  // outside ASCII, named by a pattern
  bool reduce = true;

  int addText(const QString& text, int row) {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].text == text && texts[i].row == row) return int(i);
    texts.push_back({text, row});
    const int id = int(texts.size() - 1);
    const char16_t first = text[0].unicode();
    if (first < 0x80) asciiFirst[first].push_back(id);
    else {
      if (otherFirst[first] < 0) {
        otherFirst[first] = int(otherLists.size());
        otherLists.emplace_back();
      }
      otherLists[size_t(otherFirst[first])].push_back(id);
    }
    return id;
  }
};

constexpr char16_t kPlaceholder = 0x01;

// The alternatives at the top level of a pattern.
QStringList alternatives(const QString& pattern, bool& wide) {
  QStringList out;
  QString current;
  int depth = 0;
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'\\' && i + 1 < pattern.size()) {
      const QChar n = pattern[i + 1];
      if (!inClass && (n == u'W' || n == u'S' || n == u'D')) wide = true;
      current += c;
      current += n;
      ++i;
      continue;
    }
    if (inClass) {
      if (c == u']') inClass = false;
    } else if (c == u'[') {
      inClass = true;
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') wide = true;
    } else if (c == u'.') {
      wide = true;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      --depth;
    } else if (c == u'|' && depth == 0) {
      out << current;
      current.clear();
      continue;
    }
    current += c;
  }
  out << current;
  return out;
}

// The end of the group or class that opens at `at` (one past its closing character).
qsizetype closing(const QString& p, qsizetype at) {
  const bool isClass = p[at] == u'[';
  int depth = 0;
  for (qsizetype i = at; i < p.size(); ++i) {
    const QChar c = p[i];
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (isClass) {
      if (c == u']' && i > at) return i + 1;
      continue;
    }
    if (c == u'[') {
      i = closing(p, i) - 1;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')' && --depth == 0) {
      return i + 1;
    }
  }
  return p.size();
}

// Whether the quantifier at `at` (if any) lets the item before it be absent; moves past it.
bool optionalAfter(const QString& p, qsizetype& at) {
  if (at >= p.size()) return false;
  const QChar q = p[at];
  if (q == u'?' || q == u'*') {
    ++at;
    if (at < p.size() && (p[at] == u'?' || p[at] == u'+')) ++at;
    return true;
  }
  if (q == u'+') {
    ++at;
    return false;
  }
  if (q == u'{') {
    const qsizetype end = p.indexOf(u'}', at);
    const bool zero = at + 1 < p.size() && p[at + 1] == u'0';
    at = end < 0 ? p.size() : end + 1;
    return zero;
  }
  return false;
}

// Texts of which every match of the alternative holds one; none when nothing can be told.
std::optional<QStringList> requiredTexts(const QString& alt) {
  QString run, best;
  std::optional<QStringList> group;
  auto flush = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  static const QString quantifiers = QStringLiteral("?*+{");
  for (qsizetype i = 0; i < alt.size();) {
    const QChar c = alt[i];
    if (c == u'\\' || c == u'[' || c == u'.' || c == u'^' || c == u'$') {
      flush();
      i = c == u'[' ? closing(alt, i) : c == u'\\' ? i + 2 : i + 1;
      optionalAfter(alt, i);
      continue;
    }
    if (c == u'(') {
      flush();
      const qsizetype end = closing(alt, i);
      QString inner = alt.mid(i + 1, end - i - 2);
      i = end;
      const bool optional = optionalAfter(alt, i);
      if (inner.startsWith(u'?')) {
        if (!inner.startsWith(QStringLiteral("?:"))) continue;  // a look-around takes nothing
        inner = inner.mid(2);
      }
      if (optional || group) continue;
      bool wide = false;
      QStringList any;
      bool known = true;
      for (const QString& sub : alternatives(inner, wide)) {
        const auto texts = requiredTexts(sub);
        if (!texts) known = false;
        else any << *texts;
      }
      if (known && !any.isEmpty()) group = any;
      continue;
    }
    if (quantifiers.contains(c)) {
      qsizetype at = i;
      if (optionalAfter(alt, at) && !run.isEmpty()) run.chop(1);
      flush();
      i = at;
      continue;
    }
    run += c;
    ++i;
  }
  flush();
  if (!best.isEmpty()) return QStringList{best};
  return group;
}

// The texts a plain alternative stands for ("ab?c" is "ac" and "abc"), or none when it is
// more than letters and optional letters.
std::optional<QStringList> plainWords(const QString& alternative) {
  static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
  QStringList words{QString()};
  for (qsizetype i = 0; i < alternative.size(); ++i) {
    const QChar c = alternative[i];
    if (special.contains(c)) return std::nullopt;
    const bool optional = i + 1 < alternative.size() && alternative[i + 1] == u'?';
    const QStringList before = words;
    for (QString& w : words) w += c;
    if (optional) {
      words += before;
      ++i;
    }
  }
  return words;
}

bool outsideAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return true;
  return false;
}

const TriggerIndex& triggerIndex() {
  static const TriggerIndex index = [] {
    TriggerIndex t;
    for (const VessioScreen& r : AppScreens::rows()) {
      if (r.trigger.isEmpty()) continue;
      const int at = int(t.rows.size());
      TriggerIndex::Row row{&r, {}};
      for (const QString& alt : alternatives(r.trigger, t.reduce)) {
        if (outsideAscii(alt)) {
          const auto words = plainWords(alt);
          if (words && std::none_of(words->begin(), words->end(), [](const QString& w) { return w.isEmpty(); })) {
            for (const QString& w : *words) t.addText(w, at);
            continue;
          }
          for (QChar c : alt)
            if (c.unicode() >= 0x80) t.named[c.unicode()] = 1;
        }
        TriggerIndex::Alternative kept{lowerPattern(alt), {}, false};
        kept.pattern.optimize();
        const auto texts = requiredTexts(alt);
        if (!texts) kept.always = true;
        else
          for (const QString& text : *texts) kept.texts.push_back(t.addText(text, -1));
        row.alternatives.push_back(std::move(kept));
      }
      t.rows.push_back(std::move(row));
    }
    return t;
  }();
  return index;
}

// Words of a pattern that lie beyond ASCII, found by a plain search: an alternative that
// starts beyond ASCII keeps the regex engine from skipping ahead, so over a long Arabic text
// it would try every alternative at every character.
struct WordsPattern {
  QRegularExpression ascii;
  QStringList others;
  // The words looked for in one pass: at each letter that starts one of them, those that
  // start with it.
  bool hasMatch(const QString& lower) const {
    const QStringView text(lower);
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      for (const QString& w : others)
        if (w[0].unicode() == c && text.mid(i).startsWith(w)) return true;
    }
    return ascii.match(lower).hasMatch();
  }
};

const WordsPattern& fileFormat() {
  static const WordsPattern p{
      lowerPattern(QStringLiteral(
          R"(\b(excel|xlsx|xlsm|csv|workbooks?|spreadsheets?|pdfs?|word|docx|files?)\b|(?<!kill |trip |data )\bsheets?\b)")),
      {QStringLiteral("ملف"), QStringLiteral("اكسل"), QStringLiteral("إكسل"), QStringLiteral("اكسيل"),
       QStringLiteral("وورد")}};
  return p;
}

const QRegularExpression& followUpWords() {
  static const QRegularExpression re = lowerPattern(QStringLiteral(
      R"(\b(fill|make sure|add|put|change|update|fix|redo|again|complete|finish|remove|delete|number|stands?|joints?|screen|it|them)\b|املأ|املا|كمل|كمّل|عدل|عدّل|أضف|اضف|احذف)"));
  return re;
}

const QRegularExpression& chatOnly() {
  static const QRegularExpression re = lowerPattern(QStringLiteral(
      R"(\b(in (the )?chat|chat only|only in chat|just tell me|explain|what (is|are|does)|why|how does)\b|في الشات|في المحادثة|اشرح|ما هو|ما هي|لماذا)"));
  return re;
}

const WordsPattern& screenWords() {
  static const WordsPattern p{
      lowerPattern(QStringLiteral(
          R"(\b(?:in|on|to|into|at)\s+(?:the\s+|this\s+|that\s+|my\s+|your\s+)?(?:\w+\s+)?(?:screen|app)\b)")),
      {QStringLiteral("الشاشة"), QStringLiteral("شاشة التطبيق"), QStringLiteral("في التطبيق")}};
  return p;
}

const QRegularExpression& screenWordExclusions() {
  static const QRegularExpression re = lowerPattern(QStringLiteral("shaker|sand screen|screen ?shot"));
  return re;
}

const QRegularExpression& doWords() {
  static const QRegularExpression re = lowerPattern(QStringLiteral(
      R"(\b(make|create|build|fill|prepare|generate|add|put|run|set ?up|start|update|calculate|compute|open|show|display|combine|demo|do (?:it|this|that|them))\b|اعمل|املأ|املا|جهز|جهّز|احسب|افتح|اعرض|أضف|اضف|ابدأ|ابدا)"));
  return re;
}

const std::vector<QRegularExpression>& leadIns() {
  static const std::vector<QRegularExpression> patterns = [] {
    const QStringList leads{
        QStringLiteral("\\b(?:(?:for|of|on)\\s+(?:the\\s+)?well|well\\s+name\\s*(?:is|:|=)?)\\s+"),
        QStringLiteral("(?:^|\\s)(?:اسم البئر\\s*(?:هو|:|=)?|للبئر|لبئر|البئر|بئر)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:para|del|de)\\s+(?:el\\s+)?pozo|nombre del pozo\\s*(?:es|:|=)?|pozo)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:pour|du|de)\\s+(?:le\\s+)?puits|nom du puits\\s*(?:est|:|=)?|puits)\\s+"),
        QStringLiteral("(?:^|\\s)(?:(?:para|do|de)\\s+(?:o\\s+)?poço|nome do poço\\s*(?:é|:|=)?|poço)\\s+"),
        QStringLiteral("(?:^|\\s)(?:для скважины|скважины|скважина|название скважины\\s*(?::|=)?)\\s+"),
        QStringLiteral("(?:井名\\s*(?:是|为|:|：|=)?|井号\\s*(?:是|为|:|：|=)?|井\\s*(?=[A-Za-z0-9]))\\s*"),
    };
    std::vector<QRegularExpression> out;
    for (const QString& lead : leads)
      out.emplace_back(QStringLiteral("(?:") + lead + QStringLiteral(")([\\p{L}\\p{N}][\\p{L}\\p{N}_\\-/]*)"),
                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return out;
  }();
  return patterns;
}

const QSet<QString>& stopWords() {
  static const QSet<QString> words{"control", "kill", "depth", "data", "tvd",  "md",      "is",  "the",
                                   "a",       "الذي", "التي",  "عمق",  "عمقه", "هو",      "في",  "على",
                                   "de",      "del",  "el",    "la",   "es",   "est",     "le",  "du",
                                   "des",     "do",   "da",    "o",    "é",    "глубина", "это", "رقم"};
  return words;
}

bool allDigits(const QString& s) {
  for (const QChar c : s)
    if (!c.isDigit()) return false;
  return !s.isEmpty();
}

}  // namespace

std::optional<QString> AppScreens::wellNameIn(const QString& message) {
  static const QRegularExpression unitNext(
      QStringLiteral("^\\s*(?:(?:ft|feet|m|meters?|psi|ppg)\\b|قدم|متر|英尺|米|фут|м(?!\\p{L}))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  for (const QRegularExpression& lead : leadIns()) {
    for (auto it = lead.globalMatch(message); it.hasNext();) {
      const auto m = it.next();
      const QString candidate = m.captured(1);
      if (stopWords().contains(candidate.toLower())) continue;
      if (!allDigits(candidate)) return candidate;
      if (!unitNext.match(message.mid(m.capturedEnd())).hasMatch()) return candidate;
    }
  }
  return std::nullopt;
}

const std::vector<VessioScreen>& AppScreens::rows() {
  static const std::vector<VessioScreen> table = [] {
    auto row = [](QString id, QString route, std::optional<QString> tool, QString trigger, QString example) {
      return VessioScreen{{}, std::move(id), std::move(route), std::move(tool), std::move(trigger), std::move(example)};
    };
    const std::nullopt_t none = std::nullopt;
    std::vector<VessioScreen> t{
        row("dashboard", "/dashboard", none, {}, {}),
        row("kill_sheet", "/kill_sheet", agenttools::manageKillSheet, "kill ?sheets?|ورقة القتل|ورقة التحكم",
            "make me a kill sheet"),
        row("kill_sheet_advanced", "/kill_sheet/advanced", agenttools::navigateAndFill, {}, {}),
        row("kill_sheet_surface", "/kill_sheet/surface", none, {}, {}),
        row("kill_sheet_lite", "/kill_sheet/general", none, {}, {}),
        row("volumes", "/volumes", agenttools::holeVolumes, "(hole|annular|well|string) volumes?|حجم البئر|حجم الحلقي",
            "hole volume for 8.5 in hole to 10000 ft"),
        row("trip_sheet", "/trip_sheet", agenttools::tripSheet, "trip ?sheets?|ورقة السحب|ورقة المناورة",
            "start a trip sheet"),
        row("formulas", "/formulas", agenttools::formula,
            "drilling formulas?|formula (screen|calculator)|معادلات الحفر", "open the drilling formulas"),
        row("unit_converter", "/unit_converter", agenttools::convertUnits,
            R"(unit conver|\bconvert\s+[\d.,]+\s*[a-z/%°]+\s+(to|into|in)\b|تحويل الوحدات)", "convert 12 ppg to sg"),
        row("units", "/units", none,
            R"(\b(change|switch|set) (my |the )?units\b|\bunit settings\b|\bmetric units\b|تغيير الوحدات|غيّ?ر الوحدات|الوحدات المترية|cambiar (las |mis )?unidades|changer (les |mes )?unités|mudar (as |minhas )?unidades|сменить единицы|единицы измерения|更改单位|单位设置)",
            "change my units to metric"),
        row("datasheets", "/datasheets", none, "data ?sheets?|tubular data|pipe specs?|بيانات المواسير",
            "show the 5 in drill pipe data sheet"),
        row("mud_pumps", "/mud_pumps", agenttools::mudPump, "mud pumps?|pump output|مضخة الطين|مضخات الطين",
            "mud pump output for 6 in liner"),
        row("mud_tanks", "/mud_tanks", agenttools::manageMudTanks, "mud tanks?|tank volumes?|خزان الطين|خزانات الطين",
            "set up my mud tanks"),
        row("tallies", "/tallies", agenttools::tally,
            R"(\btall(y|ies)\b|\bbha\b|bottom ?hole assembl|casing (run|tally)|pipe tally|(drill|landing|work) string|liner run|shoe track|combined (string|tall|screen)|string (builder|screen)|tally screen|running (a |the )?(string|liner|casing)|liner hanger|\d+\s*(joints?|jts?)\b|joints? of (casing|drill ?pipe|dp|liner)|تالي|تالى|تجميعة|سلسلة مجمعة)",
            "make me demo tallies for each type of tallies"),
        row("bha", "/tallies/bha", agenttools::tally, {}, {}),
        row("drill_pipe_tally", "/tallies/drill_pipe", agenttools::tally, {}, {}),
        row("casing_tally", "/tallies/casing", agenttools::tally, {}, {}),
        row("string_builder", "/tallies/string", agenttools::tally, {}, {}),
        row("pipe_inventory", "/tallies/inventory", none, {}, {}),
        row("academy", "/academy", none, R"(rig academy|\bacademy\b|أكاديمية)", "open the rig academy"),
        row("my_files", "/my_files", agenttools::myFiles, "zephyl|my files|ملفاتي", "show my files"),
        row("custom_tabs", "/custom_tabs", agenttools::createCustomTab, "custom tabs?|تبويب مخصص",
            "make me a custom tab for ecd"),
        row("notifications", "/notifications", none, {}, {}),
    };
    for (VessioScreen& r : t)
      if (r.route.startsWith(QLatin1String("/tallies")) && r.tool == agenttools::tally) r.next = tallyNext();
    return t;
  }();
  return table;
}

namespace {

// The first row whose trigger matches a lower-cased text.
const VessioScreen* matchLower(const QString& lower) {
  const TriggerIndex& t = triggerIndex();
  std::vector<char> found(t.texts.size(), 0);
  const char16_t* text = reinterpret_cast<const char16_t*>(lower.constData());
  const qsizetype size = lower.size();
  bool outside = false;
  auto look = [&](const std::vector<int>& ids, qsizetype i) {
    for (const int id : ids)
      if (!found[id] && QStringView(text + i, size - i).startsWith(t.texts[id].text)) found[id] = 1;
  };
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      if (!t.asciiFirst[c].empty()) look(t.asciiFirst[c], i);
      continue;
    }
    outside = true;
    if (const int list = t.otherFirst[c]; list >= 0) look(t.otherLists[size_t(list)], i);
  }
  std::vector<char> wordRow(t.rows.size(), 0);
  for (size_t id = 0; id < t.texts.size(); ++id)
    if (found[id] && t.texts[id].row >= 0) wordRow[t.texts[id].row] = 1;

  QString copy;
  const QString* patternText = &lower;
  bool copied = !outside || !t.reduce;
  for (size_t i = 0; i < t.rows.size(); ++i) {
    const TriggerIndex::Row& row = t.rows[i];
    if (wordRow[i]) return row.row;
    for (const TriggerIndex::Alternative& alt : row.alternatives) {
      bool candidate = alt.always;
      for (size_t k = 0; !candidate && k < alt.texts.size(); ++k) candidate = found[alt.texts[k]];
      if (!candidate) continue;
      if (!copied) {
        copy.resize(size);
        QChar* out = copy.data();
        for (qsizetype k = 0; k < size; ++k)
          *out++ = text[k] < 0x80 || t.named[text[k]] ? QChar(text[k]) : QChar(kPlaceholder);
        patternText = &copy;
        copied = true;
      }
      if (alt.pattern.match(*patternText).hasMatch()) return row.row;
    }
  }
  return nullptr;
}

bool namesFileLower(const QString& lower) { return fileFormat().hasMatch(lower); }

bool mentionsScreenLower(const QString& lower) {
  return screenWords().hasMatch(lower) && !screenWordExclusions().match(lower).hasMatch();
}

bool isScreenJobLower(const QString& lower, int keptFiles) {
  const bool file = namesFileLower(lower);
  if (!file && mentionsScreenLower(lower)) return true;
  if (!matchLower(lower)) return false;
  if (keptFiles == 0) return true;
  return !file;
}

}  // namespace

const VessioScreen* AppScreens::match(const QString& text) { return matchLower(text.toLower()); }

const VessioScreen* AppScreens::byId(const QString& id) {
  for (const VessioScreen& r : rows())
    if (r.id == id) return &r;
  return nullptr;
}

const QStringList& AppScreens::tools() {
  static const QStringList names = [] {
    QStringList out;
    for (const VessioScreen& r : rows())
      if (r.tool && !out.contains(*r.tool)) out << *r.tool;
    return out;
  }();
  return names;
}

std::optional<QString> AppScreens::screenFor(const QString& request, const std::optional<QString>& tool,
                                             const QStringList& earlier) {
  if (const VessioScreen* r = match(request); r && r->tool) return r->tool;
  if (tool) return tool;
  for (auto it = earlier.crbegin(); it != earlier.crend(); ++it)
    if (const VessioScreen* r = match(*it); r && r->tool) return r->tool;
  return std::nullopt;
}

bool AppScreens::mentionsScreen(const QString& text) { return mentionsScreenLower(text.toLower()); }

bool AppScreens::namesFile(const QString& text) { return namesFileLower(text.toLower()); }

bool AppScreens::isScreenJobNamingNoFile(const QString& lowerText) {
  return !namesFileLower(lowerText) && (mentionsScreenLower(lowerText) || matchLower(lowerText));
}

bool AppScreens::isScreenJob(const QString& text, int keptFiles) { return isScreenJobLower(text.toLower(), keptFiles); }

bool AppScreens::isScreenTask(const QString& text, int keptFiles) {
  const QString lower = text.toLower();
  return isScreenJobLower(lower, keptFiles) && doWords().match(lower).hasMatch() && !chatOnly().match(lower).hasMatch();
}

bool AppScreens::followsScreen(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t.isEmpty() || t.size() > kFollowUpLength) return false;
  if (namesFileLower(t)) return false;
  if (chatOnly().match(t).hasMatch()) return false;
  return followUpWords().match(t).hasMatch();
}

QString AppScreens::dropUnavailableNext(const QString& reply, const QString& tool) {
  bool offers = false;
  for (const VessioScreen& r : rows()) offers = offers || (r.tool == tool && !r.next.isEmpty());
  if (!offers) return reply;
  static const QRegularExpression nextLine(QStringLiteral(R"(<next>([\s\S]*?)(?:</next>|$))"));
  static const QRegularExpression wellRecords(
      QStringLiteral(
          R"(well ?records?|سجلات? البئر|registros? del pozo|dossiers? du puits|registros? do poço|записи скважины|井记录|油井记录)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
  QString out;
  qsizetype at = 0;
  for (auto it = nextLine.globalMatch(reply); it.hasNext();) {
    const auto m = it.next();
    out += reply.mid(at, m.capturedStart(0) - at);
    if (!wellRecords.match(m.captured(1)).hasMatch()) out += m.captured(0);
    at = m.capturedEnd(0);
  }
  out += reply.mid(at);
  out.replace(manyBreaks, QStringLiteral("\n\n"));
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

void AgentNavigatorKey::attach(Navigator* navigator) { navigator_ = navigator; }
Navigator* AgentNavigatorKey::navigator() const { return navigator_.data(); }

AgentNavigatorKey& agentNavigatorKey() {
  static AgentNavigatorKey key;
  return key;
}

QString ScreenTable::cell(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool lineBreak = false;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85) {
      lineBreak = true;
      continue;
    }
    if (lineBreak) {
      if (!out.isEmpty() && !out.endsWith(u' ') && u != u' ') out += u' ';
      lineBreak = false;
    }
    if (u == u'|') out += u'\\';
    out += c;
  }
  return out;
}

QString ScreenTable::markdown(const QStringList& header, const std::vector<QStringList>& rows) {
  auto line = [](const QStringList& cells) {
    QStringList written;
    for (const QString& c : cells) written << cell(c);
    return QStringLiteral("| ") + written.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  };
  QStringList lines{line(header)};
  QStringList rule;
  for (int i = 0; i < header.size(); ++i) rule << QStringLiteral("---");
  lines << line(rule);
  for (const QStringList& r : rows) lines << line(r);
  return lines.join(QLatin1Char('\n'));
}

QString ScreenTable::place(const QString& reply, const QString& table) {
  const QString block = table.trimmed();
  if (block.isEmpty()) return reply;
  static const QRegularExpression tables(
      QStringLiteral(R"((^\|[^\n]*\|[ \t]*\n\|[ \t:|-]+\|[ \t]*\n(?:\|[^\n]*\|[ \t]*(?:\n|$))*))"),
      QRegularExpression::MultilineOption);
  QString out;
  bool found = false;
  qsizetype last = 0;
  for (auto it = tables.globalMatch(reply); it.hasNext();) {
    const auto m = it.next();
    out += reply.mid(last, m.capturedStart(0) - last);
    if (!found) out += block + u'\n';
    found = true;
    last = m.capturedEnd(0);
  }
  if (found) {
    out += reply.mid(last);
  } else {
    QString text = reply;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    const qsizetype next = text.indexOf(QStringLiteral("<next>"));
    const qsizetype paragraph = text.indexOf(QStringLiteral("\n\n"));
    const qsizetype at = paragraph >= 0 && (next < 0 || paragraph < next) ? paragraph : next;
    if (at < 0) {
      out = text + QStringLiteral("\n\n") + block;
    } else {
      QString before = text.left(at), after = text.mid(at);
      while (!before.isEmpty() && before.back().isSpace()) before.chop(1);
      while (!after.isEmpty() && after.front().isSpace()) after.remove(0, 1);
      out = before + QStringLiteral("\n\n") + block + QStringLiteral("\n\n") + after;
    }
  }
  static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
  out.replace(manyBreaks, QStringLiteral("\n\n"));
  return out.trimmed();
}
