/*
 * Decides which groups of tools a chat needs by looking for trigger words in what the user wrote.
 * English words go through one pattern per group, with word boundaries and common endings; other
 * words are found as plain substrings through an index by first character. groupsFor joins those
 * matches with the tools in use, the open screen and the files, and falls back to all groups when
 * the text gives too little to go on. include() then answers for a single tool. The tables and
 * indexes are built once on first use, and the group's number serves as both table position and
 * bit.
 */
#include "agent/tool_selection.h"
#include "agent/bridge/tool_names.h"

#include <QHash>

#include "agent/bridge/app_screens.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <vector>
#include <array>
#include <utility>

namespace {

// Printable ASCII counts as English here, including the space, hyphen and colon, so "shut in" and
// "attached:" go into the pattern.
bool isEnglishWord(const QString& w) {
  if (w.isEmpty()) return false;
  for (QChar c : w)
    if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
  return true;
}

// Keeps the list free of duplicates while preserving the order in which groups were first added.
void addOnce(ToolSelection::Groups& set, ToolGroup g) {
  if (!set.contains(g)) set << g;
}

// A tool that is not in this table has no group, and include() then lets it through whatever the
// groups are. Only tools listed here can be held back.
const std::array<std::pair<ToolName, ToolGroup>, 16>& toolTable() {
  static const std::array<std::pair<ToolName, ToolGroup>, 16> table{{
      {agenttools::manageKillSheet, ToolGroup::killSheet},
      {agenttools::killSheetState, ToolGroup::killSheet},
      {agenttools::holeVolumes, ToolGroup::volumes},
      {agenttools::mudPump, ToolGroup::mudPumps},
      {agenttools::manageMudTanks, ToolGroup::mudTanks},
      {agenttools::showMudTanks, ToolGroup::mudTanks},
      {agenttools::tripSheet, ToolGroup::tripSheet},
      {agenttools::tally, ToolGroup::tallies},
      {agenttools::extractDocumentData, ToolGroup::documents},
      {agenttools::analyzeImage, ToolGroup::documents},
      {agenttools::convertFile, ToolGroup::documents},
      {agenttools::createFile, ToolGroup::documents},
      {agenttools::editSpreadsheet, ToolGroup::documents},
      {agenttools::editDocument, ToolGroup::documents},
      {agenttools::readFile, ToolGroup::documents},
      {agenttools::checkData, ToolGroup::documents},
  }};
  return table;
}

QStringList words(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* w : list) out << QString::fromUtf8(w);
  return out;
}

// The position of each entry must equal the number of its ToolGroup, since triggersOf indexes by
// it. Words must be in lower case, because they are compared with lowered text. Regular endings
// are added by the constructor, but a changed stem needs its own entry: "capacity" does not cover
// "capacities", nor "tally" "tallies".
const std::array<TriggerWords, 7>& triggerTable() {
  static const std::array<TriggerWords, 7> table{
      TriggerWords(words({"kill", "killsheet",   "sidpp",       "sicp",           "kmw",    "icp",      "fcp", "maasp",
                          "kick", "shut in",     "shut-in",     "well control",   "influx", "pit gain", "قتل", "ركلة",
                          "تدفق", "إغلاق البئر", "ضغط الإغلاق", "التحكم في البئر"})),
      TriggerWords(words({"volume", "volumetric", "volumen", "capacity", "capacities", "annulus", "annular", "annuli",
                          "displacement", "bottoms up", "bottom up", "lag", "hole size", "حجم", "أحجام", "سعة", "حلقي",
                          "إزاحة"})),
      TriggerWords(
          words({"pump", "mudpump", "spm", "liner", "stroke", "gpm", "flow rate", "مضخة", "مضخات", "ضربات", "جلبة"})),
      TriggerWords(words(
          {"tank", "mudtank", "pit", "mud system", "active system", "reserve", "خزان", "خزانات", "حوض", "أحواض"})),
      TriggerWords(words({"trip", "tripsheet", "stripping", "pull out", "pulling out", "poh", "run in", "running in",
                          "rih", "stand", "swab", "surge", "surging", "fill up", "مناورة", "سحب", "إنزال", "رحلة"})),
      TriggerWords(words({"tally", "tallies", "bha", "joint", "pup", "casing run", "liner run", "drill string",
                          "landing string", "shoe track", "float collar", "تالي", "تالى", "تجميعة", "وصلة", "وصلات"})),
      TriggerWords(
          words({"photo",       "photograph", "picture",       "image",      "imagen", "imagem",   "scan",  "pdf",
                 "document",    "documento",  "documentation", "screenshot", "file",   "filename", "excel", "xlsx",
                 "spreadsheet", "word",       "docx",          "powerpoint", "pptx",   "slides",   "csv",   "attached:",
                 "convert",     "صورة",       "مستند",         "ملف",        "اكسل",   "تحويل",    "حول",   "حوّل",
                 "جدول",        "وورد",       "إكسل",          "بوربوينت"})),
  };
  return table;
}

}  // namespace

struct TriggerWords::Others {
  // One slot for each possible UTF-16 unit, so any character of a text can be an index without a
  // range check.
  std::vector<char> first = std::vector<char>(0x10000, 0);
  QHash<char16_t, QStringList> byFirst;
};

// Splits the list in two: English words become alternatives of one pattern, the rest are indexed
// by first character.
TriggerWords::TriggerWords(const QStringList& list) {
  QStringList pieces;
  for (const QString& w : list) {
    if (!isEnglishWord(w)) {
      others_ << w;
      continue;
    }
    // Escaped before the ending is added, so that signs in the word are literal while the ending
    // stays pattern syntax.
    QString piece = QRegularExpression::escape(w);
    const QChar last = w.back();
    // Allows the last letter to be doubled and one common ending to follow: "scan" also finds
    // "scans", "scanned" and "scanning". A word that ends in another character, such as
    // "attached:", gets no ending.
    if (last >= u'a' && last <= u'z') piece += QStringLiteral("(?:%1)?(?:s|es|d|ed|r|er|ers|ing)?").arg(last);
    pieces << piece;
  }
  auto index = std::make_shared<Others>();
  for (const QString& w : others_)
    if (!w.isEmpty()) {
      index->first[w[0].unicode()] = 1;
      index->byFirst[w[0].unicode()] << w;
    }
  index_ = std::move(index);
  // With no English words the pattern stays null; an empty alternative would match without any
  // word being there. The boundaries look only at a to z, so "pump2" still matches "pump" but
  // "pumpkin" does not.
  if (!pieces.isEmpty()) {
    // The boundary before a word is a look-behind, not a character of the match: so only a
    // word's first letter can start a match, and the engine skips the rest of a long text
    // (Arabic, digits, blanks) without trying every word at every character.
    auto re = std::make_shared<QRegularExpression>(QStringLiteral("(?<![a-z])(?:%1)(?![a-z])").arg(pieces.join(u'|')));
    re->optimize();
    english_ = std::move(re);
  }
}

bool TriggerWords::matches(const QString& text) const { return matchesLowered(text.toLower()); }

// Expects text already in lower case, as the pattern has no case option; matching() can thus lower
// a text once for all groups.
bool TriggerWords::matchesEnglishLowered(const QString& lower) const {
  return english_ && english_->match(lower).hasMatch();
}

bool TriggerWords::matchesLowered(const QString& lower) const {
  if (matchesEnglishLowered(lower)) return true;
  // A text without a character beyond ASCII holds none of the words that have one.
  const bool wide = std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() > 0x7f; });
  if (!wide) {
    // A word can be plain ASCII and still be here, for instance one with a tab in it, since
    // isEnglishWord takes only printable characters.
    for (const QString& w : others_)
      if (std::none_of(w.begin(), w.end(), [](QChar c) { return c.unicode() > 0x7f; }) && lower.contains(w))
        return true;
    return false;
  }
  // Otherwise one pass over the text for all of them, looking only where one starts.
  if (!index_) return false;
  const char16_t* text = reinterpret_cast<const char16_t*>(lower.constData());
  const qsizetype size = lower.size();
  for (qsizetype i = 0; i < size; ++i) {
    // This cheap test rejects most positions before the hash is looked up.
    if (!index_->first[text[i]]) continue;
    const auto words = index_->byFirst.constFind(text[i]);
    if (words == index_->byFirst.constEnd()) continue;
    // There is no word boundary on this side, so a word is also found inside a longer one: "ملف"
    // matches in "الملف". The view ends with the text, so a word cannot be compared past its end.
    for (const QString& w : *words)
      if (QStringView(text + i, size - i).startsWith(w)) return true;
  }
  return false;
}

// Gives the order of the groups in results and the number of bits that matching() expects.
const ToolSelection::Groups& ToolSelection::allGroups() {
  static const Groups all{ToolGroup::killSheet, ToolGroup::volumes, ToolGroup::mudPumps, ToolGroup::mudTanks,
                          ToolGroup::tripSheet, ToolGroup::tallies, ToolGroup::documents};
  return all;
}

const TriggerWords& ToolSelection::triggersOf(ToolGroup group) { return triggerTable()[size_t(group)]; }

std::optional<ToolGroup> ToolSelection::groupOf(const QString& tool) {
  for (const auto& [name, group] : toolTable())
    if (tool == name) return group;
  return std::nullopt;
}

// The test for no group comes first, so tools outside the table are included even with an empty
// list.
bool ToolSelection::include(const QString& tool, const Groups& groups) {
  const auto g = groupOf(tool);
  return !g || groups.contains(*g);
}

namespace {
// Every group's words beyond ASCII by their first character, so one pass over a text finds
// them for all groups at once (a long Arabic chat is read once, not once per group).
struct OtherWordsIndex {
  std::vector<std::uint8_t> groupsStartingWith = std::vector<std::uint8_t>(0x10000, 0);  // a bit per group
  QHash<char16_t, std::vector<std::pair<QString, int>>> byFirst;
};

const OtherWordsIndex& otherWordsIndex() {
  static const OtherWordsIndex index = [] {
    OtherWordsIndex x;
    const auto& groups = ToolSelection::allGroups();
    for (ToolGroup g : groups)
      for (const QString& w : ToolSelection::triggersOf(g).otherWords()) {
        if (w.isEmpty()) continue;
        // Bits are joined with OR because groups share first letters: volumes, mud tanks and
        // documents all have words that begin with ح.
        x.groupsStartingWith[w[0].unicode()] |= std::uint8_t(1u << int(g));
        x.byFirst[w[0].unicode()].push_back({w, int(g)});
      }
    return x;
  }();
  return index;
}
}  // namespace

// Returns the groups in the order of allGroups, whatever the order of the words in the text. Blank
// text gives an empty list.
ToolSelection::Groups ToolSelection::matching(const QString& text) {
  Groups out;
  if (text.trimmed().isEmpty()) return out;
  const QString lower = text.toLower();
  // One bit per group, at the position of its number. Seven groups make a full set of 127, which
  // holds only while the numbers run from 0 without gaps; a byte has room for eight.
  std::uint8_t found = 0;
  // English words: each group's pattern, which skips what cannot start one of its words.
  for (ToolGroup g : allGroups())
    if (triggersOf(g).matchesEnglishLowered(lower)) found |= std::uint8_t(1u << int(g));
  // The other words (none is plain ASCII): one pass for every group not found yet.
  const std::uint8_t all = std::uint8_t((1u << allGroups().size()) - 1);
  // Skips the pass when the English words already found every group, or when the text is plain
  // ASCII.
  if (found != all && std::any_of(lower.begin(), lower.end(), [](QChar c) { return c.unicode() > 0x7f; })) {
    const OtherWordsIndex& index = otherWordsIndex();
    const char16_t* chars = reinterpret_cast<const char16_t*>(lower.constData());
    const qsizetype size = lower.size();
    for (qsizetype i = 0; i < size && found != all; ++i) {
      // Passes over a position unless a group still missing has a word that starts with this
      // character.
      if (!(index.groupsStartingWith[chars[i]] & ~found)) continue;
      const auto words = index.byFirst.constFind(chars[i]);  // never a copy of the list
      if (words == index.byFirst.constEnd()) continue;
      for (const auto& [word, group] : *words) {
        if (found & (1u << group)) continue;
        const qsizetype n = word.size();
        // Too little text is left for this word; the check also keeps the two comparisons below
        // within the text.
        if (n > size - i) continue;
        // Most places where a word's first letter stands hold another word: the second
        // letter settles it before the whole comparison.
        if (n > 1 && chars[i + 1] != word[1].unicode()) continue;
        if (std::equal(chars + i, chars + i + n, reinterpret_cast<const char16_t*>(word.constData())))
          found |= std::uint8_t(1u << group);
      }
    }
  }
  for (ToolGroup g : allGroups())
    if (found & (1u << int(g))) out << g;
  return out;
}

bool ToolSelection::isUnmatchedForeignRequest(const QString& text) {
  int letters = 0, ascii = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text[i].unicode();
    // A surrogate pair is joined and counted as one letter, not two.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (QChar::isSpace(c) || (c >= u'0' && c <= u'9') || QChar::isPunct(c) || QChar::isSymbol(c)) continue;
    // Whatever is not a space, digit, punctuation mark or symbol counts as a letter, accented
    // letters included.
    ++letters;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) ++ascii;
  }
  // True for at least 12 letters of which fewer than half are ASCII: 5 of 12 passes, 6 of 12 does
  // not. Matching is not tested here; groupsFor asks only after the last message matched no group.
  return letters >= 12 && ascii * 2 < letters;
}

ToolSelection::Groups ToolSelection::groupsFor(const std::optional<QString>& activeTool, const QString& allUserText,
                                               bool hasFiles, const QString& lastUserText,
                                               const QStringList& usedTools) {
  Groups set = matching(allUserText);
  // The last message is often the whole of what the user wrote (the first turn): read it once.
  const Groups lastMatching = lastUserText == allUserText ? set : matching(lastUserText);
  // Tools already used keep their groups, so a later message without a trigger word does not take
  // them away.
  for (const QString& tool : usedTools)
    if (const auto g = groupOf(tool)) addOnce(set, *g);
  if (activeTool)
    if (const auto g = groupOf(*activeTool)) addOnce(set, *g);
  if (hasFiles) addOnce(set, ToolGroup::documents);
  // Only the last message is checked for a screen, while trigger words are sought in all of the
  // user's text.
  if (const VessioScreen* row = AppScreens::match(lastUserText.toLower()); row && row->tool)
    if (const auto g = groupOf(*row->tool)) addOnce(set, *g);
  // No sign at all means every group is offered rather than none.
  if (set.isEmpty()) return allGroups();
  if (!lastMatching.isEmpty()) return set;
  // Comes after the test above, so it concerns only a last message without trigger words. A long
  // one mostly in another script may ask for something the words do not cover, so all groups are
  // offered. A short "ok go on" after talk of a tally has six letters and keeps the set gathered
  // so far.
  if (isUnmatchedForeignRequest(lastUserText)) return allGroups();
  return set;
}
