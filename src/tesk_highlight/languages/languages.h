#pragma once

#include "tesk_highlight/grammar.h"

namespace tesk::languages {

// Each built-in grammar, built once and kept for the whole process.
// clang-format off
#define TESK_LANGUAGES(X)                                                                                        \
  X(bash) X(batch) X(c) X(clojure) X(cmake) X(cpp) X(csharp) X(css) X(dart) X(diff) X(dockerfile) X(elixir)    \
  X(erlang) X(fsharp) X(generic) X(go) X(graphql) X(groovy) X(haskell) X(hcl) X(html) X(ini) X(java)            \
  X(javascript) X(json) X(jsx) X(julia) X(kotlin) X(latex) X(less) X(lua) X(makefile) X(markdown) X(nasm)       \
  X(nginx) X(objectivec) X(ocaml) X(perl) X(php) X(plaintext) X(powershell) X(protobuf) X(python) X(r) X(ruby)  \
  X(rust) X(scala) X(scss) X(solidity) X(sql) X(swift) X(toml) X(tsx) X(typescript) X(xml) X(yaml) X(zig)
// clang-format on

#define TESK_DECLARE(name) const GrammarPtr& name();
TESK_LANGUAGES(TESK_DECLARE)
#undef TESK_DECLARE

// Helpers shared by the grammar tables.
inline QString S(const char* s) { return QString::fromUtf8(s); }
QStringList words(const char* spaceSeparated);
EditingSyntax editing(const char* lineComment, const char* blockBegin, const char* blockEnd, const char* quotes);
// A grammar kept alive for the process: built-in grammars are never destroyed.
GrammarPtr keep(Grammar g);

}  // namespace tesk::languages

namespace tesk::languages {

// Identity and editing metadata of a grammar.
struct Identity {
  const char* name;
  const char* aliases = "";
  const char* extensions = "";
  const char* fileNames = "";
  bool ignoreCase = false;
  const char* lineComment = nullptr;
  const char* blockBegin = nullptr;
  const char* blockEnd = nullptr;
  const char* quotes = "";
};
Grammar grammarOf(const Identity& id);

// The shared shape of the programming languages: comments, strings, numbers, member
// calls, a keyword table with declaration, type and call rules, operators.
struct Program {
  Rules first;  // before everything (shebangs, raw strings, doc comments ...)
  const char* lineComment = "//";
  const char* hashComment = nullptr;  // a second line comment marker
  bool blockComment = true;
  bool nestedComments = false;
  Rules strings;
  Rules middle;  // after strings, before numbers (preprocessor, annotations, variables ...)
  build::NumberSpec numbers{.hex = true, .binary = true, .octal = true, .separator = QStringLiteral("_")};
  const char* word = R"((?<![\w$])[A-Za-z_$][\w$]*)";
  const char* keywords = "";
  const char* literals = "true false null";
  const char* types = "";
  const char* variables = "this";
  const char* functions = "";
  const char* declarations = "class struct interface enum";       // the next word is a type name
  const char* functionDeclarations = "function func fun fn def";  // the next word is a function name
  bool capitalTypes = true;
  Rules last;  // before the operators
  const char* operators = "+-*/%=<>!&|^~?:";
};
Rules programRules(const Program& p);

// A language's word lists (those of Program), kept as a table in program_words.cpp.
struct ProgramWords {
  const char* language;
  // clang-format off
  const char *keywords, *literals, *types, *variables, *functions, *declarations;
  // clang-format on
};
// Sets the word lists of `p` to the row of `language` (a grammar's function name).
void useWords(Program& p, const char* language);
// A preprocessor directive line, from `head` (which matches at the start of a line) to the
// end of the line; escaped line ends continue it. Comments inside it are comments ("//" and,
// with blockComments, "/* */", which may run past the line end), and strings are skipped so
// that comment marks inside them are not taken for comments.
RulePtr directiveLine(const char* head, bool blockComments);
Rules cStrings();  // "..." with escapes and '...' characters with escapes

}  // namespace tesk::languages
