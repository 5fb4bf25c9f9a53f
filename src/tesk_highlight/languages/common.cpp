/*
 * Turns compact string descriptions into grammars and gathers the finished ones. A language
 * function gets a Grammar with names and editing data but no rules from grammarOf, adds its rules,
 * for many languages those of programRules, and hands the result to keep. builtinGrammars runs the
 * language functions in list order on its first call and returns the same vector afterwards. The
 * order in which rules are appended is part of their meaning: specific patterns stand before
 * general ones that would match the same text.
 */
#include "tesk_highlight/languages/languages.h"
#include "tesk_highlight/registry.h"

#include <vector>

namespace tesk::languages {

QStringList words(const char* s) { return QString::fromUtf8(s).split(u' ', Qt::SkipEmptyParts); }

EditingSyntax editing(const char* line, const char* blockBegin, const char* blockEnd, const char* quotes) {
  EditingSyntax e;
  if (line) e.lineComment = S(line);
  // blockEnd is read only when blockBegin is given, so the two must be set together.
  if (blockBegin) e.blockComment = std::make_pair(S(blockBegin), S(blockEnd));
  e.quotes = S(quotes);
  return e;
}

GrammarPtr keep(Grammar g) {
  // Deliberately never freed: grammars and their compiled forms live for the process.
  // They stay listed in a static, so leak checkers see them held rather than lost. Built-in
  // grammars are built and highlighted on the UI thread only, so the list takes no lock.
  static auto* kept = new std::vector<GrammarPtr>();
  kept->push_back(std::make_shared<Grammar>(std::move(g)));
  return kept->back();
}

}  // namespace tesk::languages

namespace tesk {

const std::vector<GrammarPtr>& builtinGrammars() {
  static const std::vector<GrammarPtr>* all = [] {
    auto* v = new std::vector<GrammarPtr>();
#define TESK_ADD(name) v->push_back(languages::name());
    TESK_LANGUAGES(TESK_ADD)
#undef TESK_ADD
    return v;
  }();
  return *all;
}

}  // namespace tesk

namespace tesk::languages {

using namespace tesk::build;

Grammar grammarOf(const Identity& id) {
  Grammar g;
  g.name = S(id.name);
  g.aliases = words(id.aliases);
  g.extensions = words(id.extensions);
  g.fileNames = words(id.fileNames);
  g.ignoreCase = id.ignoreCase;
  g.editing = editing(id.lineComment, id.blockBegin, id.blockEnd, id.quotes);
  return g;
}

Rules cStrings() {
  return {quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")})};
}

RulePtr directiveLine(const char* head, bool blockComments) {
  // The \r\n branch comes first: the single-character branch would take just the \r and leave the
  // \n, where "$" ends the directive.
  Rules inside{token(S(R"(\\(?:\r\n|[\s\S]))")), token(S(R"~("(?:[^"\\\n]|\\.)*")~")),
               token(S(R"~('(?:[^'\\\n]|\\.)*')~"))};
  if (blockComments) inside.push_back(blockComment(S("/*"), S("*/")));
  inside.push_back(lineComment(S("//")));
  return region(S(head), S("$"), S("meta"), inside);
}

Rules programRules(const Program& p) {
  Rules r = p.first;
  if (p.lineComment) r.push_back(lineComment(S(p.lineComment)));
  if (p.hashComment) r.push_back(lineComment(S(p.hashComment)));
  if (p.blockComment) {
    r.push_back(region(S(R"(/\*\*(?![*/]))"), S(R"(\*/)"), S("comment.doc")));
    r.push_back(blockComment(S("/*"), S("*/"), p.nestedComments));
  }
  r.insert(r.end(), p.strings.begin(), p.strings.end());
  r.insert(r.end(), p.middle.begin(), p.middle.end());
  r.push_back(numbers(p.numbers));
  r.push_back(token(S(R"((?<=\.)[A-Za-z_$][\w$]*(?=[ \t]*\())"), S("function")));
  // Takes a member name without a scope, so that "class" in x.class does not reach the keyword
  // table.
  r.push_back(token(S(R"((?<=\.)[A-Za-z_$][\w$]*)")));
  std::vector<std::pair<QString, QStringList>> table;
  // These lists are tested by their first character: an unused one must be "", not null, whereas a
  // null comment marker is fine.
  if (*p.keywords) table.emplace_back(S("keyword"), words(p.keywords));
  if (*p.literals) table.emplace_back(S("literal"), words(p.literals));
  if (*p.types) table.emplace_back(S("type.builtin"), words(p.types));
  if (*p.variables) table.emplace_back(S("variable.language"), words(p.variables));
  if (*p.functions) table.emplace_back(S("function"), words(p.functions));
  std::vector<TokenRulePtr> otherwise;
  if (*p.declarations) {
    QStringList decl = words(p.declarations);
    // "class struct" gives (?<=\b(?:class|struct)[ \t]+), so Foo in "class Foo" becomes a type.
    // The words are joined unescaped and must hold no pattern characters.
    otherwise.push_back(tokenRule(S("(?<=\\b(?:") + decl.join(u'|') + S(R"()[ \t]+)[A-Za-z_$][\w$]*)"), S("type")));
  }
  if (*p.functionDeclarations) {
    QStringList decl = words(p.functionDeclarations);
    otherwise.push_back(tokenRule(S("(?<=\\b(?:") + decl.join(u'|') + S(R"()[ \t]+)[A-Za-z_$][\w$]*)"), S("function")));
  }
  // a call comes before the capital-letter rule: Go and C# name their functions that way
  otherwise.push_back(tokenRule(S(R"([A-Za-z_$][\w$]*(?=[ \t]*\())"), S("function")));
  if (p.capitalTypes) otherwise.push_back(tokenRule(S(R"(_*[A-Z][\w$]*)"), S("type")));
  r.push_back(keywords(S(p.word), table, otherwise));
  r.insert(r.end(), p.last.begin(), p.last.end());
  if (*p.operators) r.push_back(operators(S(p.operators)));
  return r;
}

}  // namespace tesk::languages
