// Grammars of languages outside the C family.
#include "tesk_highlight/languages/languages.h"

namespace tesk::languages {

using namespace tesk::build;

namespace {

// Identity and Program each carry comment markers: those in id are editing data, those in p
// produce colouring rules, and neither is derived from the other. A language whose comments need a
// pattern of their own therefore nulls the marker in p, puts the rule in p.first and still names
// the marker in id.
GrammarPtr make(const Identity& id, const Program& p) {
  Grammar g = grammarOf(id);
  g.rules = programRules(p);
  return keep(std::move(g));
}

}  // namespace

const GrammarPtr& batch() {
  // Built on the first call and reused afterwards; the returned reference stays valid because g is
  // static.
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // A comment may also follow a command separator: in "dir & rem list" it starts right after the
    // "&". A label needs a letter or underscore after its single colon, so "::" cannot be read as
    // one.
    p.first = {token(S(R"((?:^|(?<=[&|(]))[ \t]*@?(?:rem\b|::).*$)"), S("comment")),
               token(S(R"(^[ \t]*:[A-Za-z_]\w*)"), S("function"))};
    p.strings = {quoted({.quote = S("\"")})};
    // The branches take, in order, %PATH%, the loop variable %%i, the arguments %1 and %*, and the
    // delayed form !name!.
    p.middle = {token(S(R"(%~?[A-Za-z_][\w]*%|%%~?[A-Za-z]|%[0-9*]|![A-Za-z_]\w*!)"), S("variable"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w%!.-])[A-Za-z_][\w-]*)";
    useWords(p, "batch");
    // The grammar ignores case, so the [A-Z] of the capital-letter rule would fit lower-case words
    // too and colour ordinary names as types.
    p.capitalTypes = false;
    p.operators = "=<>|&()@";
    return make({"batch", "bat cmd dos", "bat cmd", "", true, "REM", nullptr, nullptr, "\""}, p);
  }();
  return g;
}

const GrammarPtr& clojure() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = ";";
    p.blockComment = false;
    // Colours just the two-character marker; the form it discards is still read by the other
    // rules.
    p.first = {token(S(R"(#_)"), S("comment"))};
    p.strings = {quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 token(S(R"(#"(?:[^"\\]|\\.)*")"), S("regexp")),
                 token(S(R"(\\(?:newline|space|tab|formfeed|backspace|return|u[0-9a-fA-F]{4}|.))"), S("string"))};
    p.middle = {token(S(R"(::?[A-Za-z_*+!?<>=/.\-][\w*+!?<>=/.:\-#]*)"), S("literal.symbol")),
                token(S(R"(\^[A-Za-z]\w*)"), S("meta"))};
    // The suffix makes the ratio 3/4 one number, 3 followed by "/4", and likewise takes the N of
    // 10N and the M of 1.5M.
    p.numbers = {.hex = true, .suffix = S("(?:[MN]|/\\d+)?")};
    // Operator characters are part of names here, so swap! and map->vec are single words. A quote
    // may stand inside a name but not begin it, which leaves 'foo as a quote mark and the word
    // foo.
    p.word = R"((?<![\w*+!?<>=/.:#\-])[A-Za-z_*+!?<>=/.\-][\w*+!?<>=/.\-']*)";
    useWords(p, "clojure");
    p.capitalTypes = true;
    // Only reader marks are left for this list, since + - * / < > = are already word characters.
    p.operators = "'`~@&";
    return make({"clojure", "clj cljs cljc edn", "clj cljs cljc edn", "", false, ";", nullptr, nullptr, "\""}, p);
  }();
  return g;
}

// A variable's reference, which may hold one more (${${name}_SOURCES}), and a generator
// expression, which may hold one more ($<$<CONFIG:Debug>:x>). Neither runs past a second
// opener: a line of openers that never close is then tried a few characters from each, not
// to its end.
const char* const kCmakeVariable =
    R"(\$(?:ENV|CACHE)?\{[^{}\n]*(?:\{[^{}\n]*\}[^{}\n]*)*\}|\$<[^<>\n]*(?:<[^<>\n]*>[^<>\n]*)*>)";

const GrammarPtr& cmake() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // The end pattern repeats the "=" run captured at the start: "#[==[" closes at "]==]" and not
    // at "]]". It must precede the "#" line comment, which would otherwise claim the opener and
    // stop at the line end.
    p.first = {region({.begin = S(R"(#\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("comment"), .endRefsBegin = true}),
               lineComment(S("#"))};
    p.strings = {region({.begin = S(R"(\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""),
                         .escape = S("\\"),
                         .multiline = true,
                         .rules = {token(S(kCmakeVariable), S("variable"))}})};
    p.middle = {token(S(kCmakeVariable), S("variable"))};
    // Replaces the default of Program, which switches on hex, binary, octal and the "_" separator.
    p.numbers = {};
    p.word = R"((?<![\w$-])[A-Za-z_][\w]*)";
    useWords(p, "cmake");
    p.capitalTypes = false;
    // Upper-case names of three or more characters, such as SRC_DIR; a two-letter word like ON
    // does not qualify. Standing in last, it comes after the word table, so listed words are tried
    // first.
    p.last = {token(S(R"(\b[A-Z][A-Z0-9_]{2,}\b)"), S("variable"))};
    // An empty list makes programRules add no operator rule at all.
    p.operators = "";
    return make({"cmake", "cmakelists", "cmake", "CMakeLists.txt", false, "#", nullptr, nullptr, "\""}, p);
  }();
  return g;
}

const GrammarPtr& erlang() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = "%";
    p.blockComment = false;
    // The triple quote has to come first: the single-quote rule would read """ as an empty string
    // followed by a new opening quote.
    p.strings = {quoted({.quote = S("\"\"\""), .multiline = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 token(S(R"('(?:[^'\\\n]|\\.)*')"), S("literal.symbol")), token(S(R"(\$(?:\\.|.))"), S("string"))};
    // A "-name" is an attribute only at the very start of a line; elsewhere the dash is a minus.
    // The based number 16#FF is taken whole here, before the general number rule could stop after
    // 16.
    p.middle = {token(S(R"(^-[a-z_]\w*)"), S("meta")), token(S(R"(\?[A-Za-z_]\w*)"), S("meta")),
                token(S(R"(\b[A-Z_]\w*)"), S("variable")), token(S(R"(\b\d+#[0-9a-zA-Z]+)"), S("number"))};
    p.numbers = {.separator = S("_")};
    // Words begin in lower case only, because names starting with a capital or an underscore were
    // already taken as variables in middle; capitalTypes is off for the same reason.
    p.word = R"((?<![\w$@])[a-z]\w*)";
    useWords(p, "erlang");
    p.capitalTypes = false;
    p.operators = "+-*/=<>!|:#";
    return make({"erlang", "erl", "erl hrl escript", "rebar.config", false, "%", nullptr, nullptr, "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& fsharp() {
  static const GrammarPtr g = [] {
    Program p;
    p.blockComment = false;
    // lineComment keeps its default "//", whose rule is appended after first, so "///" must be
    // matched here to become a doc comment. The true lets (* *) comments nest.
    p.first = {token(S(R"(///.*$)"), S("comment.doc")), blockComment(S("(*"), S("*)"), true)};
    // Triple quotes precede single ones, as a plain quote would match their first character. The
    // character literal requires its closing quote, so 'a' is a string while the type parameter 'a
    // is not.
    p.strings = {quoted({.quote = S("\"\"\""), .prefix = S(R"(\$?)"), .multiline = true}),
                 quoted({.quote = S("\""), .prefix = S(R"([@$]?)"), .escape = S("\\"), .multiline = true}),
                 token(S(R"~('(?:\\.|[^\\'\n])'B?)~"), S("string"))};
    p.middle = {token(S(R"(\[<[^>\n]*>\])"), S("meta")), token(S(R"(^[ \t]*#[a-z]+.*$)"), S("meta"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("[yYsSlLnNuUmMfF]{0,2}")};
    // The quote is a name character, so x' is one word, and the look-behind keeps a word from
    // starting right after a quote.
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    useWords(p, "fsharp");
    p.operators = "+-*/%=<>!&|^~?:@";
    return make({"fsharp", "fs f#", "fs fsi fsx", "", false, "//", "(*", "*)", "\""}, p);
  }();
  return g;
}

const GrammarPtr& haskell() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    p.first = {region(S(R"(\{-#)"), S(R"(#-\})"), S("meta")), blockComment(S("{-"), S("-}"), true),
               token(S(R"(--+(?![!#$%&*+./<=>?@\\^|~:]).*$)"), S("comment"))};
    // The look-behind on the character literal stops the prime in a name such as foldl' from
    // opening a string.
    p.strings = {quoted({.quote = S("\""), .escape = S("\\")}),
                 token(S(R"~((?<![\w'])'(?:\\(?:[^\s]|\d+)|[^\\'\n])')~"), S("string"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_")};
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    useWords(p, "haskell");
    p.operators = "+-*/=<>!&|^~?:.$@\\";
    return make({"haskell", "hs", "hs lhs", "", false, "--", "{-", "-}", "\""}, p);
  }();
  return g;
}

const GrammarPtr& julia() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // Returns a fresh rule list for each of the string kinds below. Including $self applies the
    // whole grammar inside $( ), so an interpolated expression can hold strings with
    // interpolations of their own.
    auto interp = [] {
      return Rules{interpolation(S("$("), S(")"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))};
    };
    p.first = {blockComment(S("#="), S("=#"), true), lineComment(S("#"))};
    // The optional prefix makes r"..." or raw"""...""" one string instead of a word and a string.
    // A single quote after a name, a closing bracket, a dot or another quote is the transpose
    // operator, so A' opens no character literal.
    p.strings = {quoted({.quote = S("\"\"\""),
                         .prefix = S(R"((?:[a-z]\w*)?)"),
                         .escape = S("\\"),
                         .multiline = true,
                         .rules = interp()}),
                 quoted({.quote = S("\""),
                         .prefix = S(R"((?:[a-z]\w*)?)"),
                         .escape = S("\\"),
                         .multiline = true,
                         .rules = interp()}),
                 token(S(R"~((?<![\w)\]}'.])'(?:\\.|[^\\'\n])')~"), S("string")),
                 region(S("`"), S("`"), S("string"), interp())};
    // The look-behind leaves the range a:b and the annotation ::Int alone: in both, the colon
    // before the name follows a word character or another colon.
    p.middle = {token(S(R"(@[A-Za-z_]\w*)"), S("meta")), token(S(R"((?<![:\w]):[A-Za-z_]\w*)"), S("literal.symbol"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("(?:im|f0)?")};
    // The optional trailing "!" belongs to the name, so push! is looked up as one word.
    p.word = R"((?<![\w!])[A-Za-z_]\w*!?)";
    useWords(p, "julia");
    p.operators = "+-*/%=<>!&|^~?:\\";
    return make({"julia", "jl", "jl", "", false, "#", "#=", "=#", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& lua() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // "--[[" and its levelled forms stand before the "--" line comment, which would otherwise end
    // the comment at the first line end. The level is matched by back reference: "--[=[" closes at
    // "]=]".
    p.first = {
        token(S(R"(^#!.*$)"), S("meta")),
        region({.begin = S(R"(--\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("comment"), .endRefsBegin = true}),
        lineComment(S("--"))};
    p.strings = {region({.begin = S(R"(\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")})};
    // The shared member rules look only for a dot, so method calls through a colon are handled
    // here. Lua allows a call without parentheses on a string or table, hence obj:name"x" and
    // obj:name{...} count as calls too.
    p.middle = {token(S(R"((?<=:)[A-Za-z_]\w*(?=[ \t]*[({"']))"), S("function"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w.:])[A-Za-z_]\w*)";
    useWords(p, "lua");
    p.operators = "+-*/%^#=<>~&|:.";
    return make({"lua", "luau", "lua luau rockspec", "", false, "--", "--[[", "]]", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& nasm() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = ";";
    p.blockComment = false;
    // Only the backquoted form gets an escape character; in the other two a backslash is plain
    // text.
    p.strings = {quoted({.quote = S("\"")}), quoted({.quote = S("'")}), quoted({.quote = S("`"), .escape = S("\\")})};
    // The number pattern covers prefixed and suffixed bases, such as 0x1f, 1fh, 1010b and $0f. The
    // suffixed hex form must begin with a digit, so the register ah remains a word. It stands in
    // middle to come before the plain number rule, whose base options are cleared below.
    p.middle = {
        token(S(R"(^[ \t]*[A-Za-z_.$?][\w.$?@]*:)"), S("function")), token(S(R"(^[ \t]*%[ \t]*[a-z]+.*$)"), S("meta")),
        token(
            S(R"((?<![\w$.])(?:0[xh][0-9a-f_]+|[0-9][0-9a-f_]*h|0[by][01_]+|[01_]+[by]|0[oq][0-7_]+|[0-7_]+[oq]|\$[0-9][0-9a-f_]*)(?![\w$]))"),
            S("number"))};
    p.numbers = {};
    p.word = R"((?<![\w$.%])[A-Za-z_.$?][\w.$?@]*)";
    useWords(p, "nasm");
    p.capitalTypes = false;
    p.operators = "+-*/%=<>!&|^~,[]";
    return make({"nasm", "asm x86asm assembly", "asm nasm s", "", true, ";", nullptr, nullptr, "\"'`"}, p);
  }();
  return g;
}

const GrammarPtr& ocaml() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // The look-ahead keeps "(**)", an empty comment, from opening a doc comment that would run on
    // to a later "*)".
    p.first = {region(S(R"(\(\*\*(?!\)))"), S(R"(\*\))"), S("comment.doc")), blockComment(S("(*"), S("*)"), true)};
    // The identifier is captured and repeated, so {sql|...|sql} may contain "|}" without closing;
    // an empty identifier gives {|...|}.
    p.strings = {
        region({.begin = S(R"(\{([a-z_]*)\|)"), .end = S(R"(\|\1\})"), .scope = S("string"), .endRefsBegin = true}),
        quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
        token(S(R"~((?<![\w'])'(?:\\(?:[\\"'ntbr ]|\d{3}|x[0-9a-fA-F]{2})|[^\\'\n])')~"), S("string"))};
    // Type variables come after the character literals of strings: 'a' has already been matched
    // there, and what is left here is the unclosed 'a.
    p.middle = {token(S(R"(\[@@?@?[^\]\n]*\])"), S("meta")), token(S(R"((?<![\w'])'[a-z_]\w*)"), S("type"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("[lLn]?")};
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    useWords(p, "ocaml");
    p.operators = "+-*/%=<>!&|^~?:@.";
    return make({"ocaml", "ml", "ml mli", "", false, nullptr, "(*", "*)", "\""}, p);
  }();
  return g;
}

const GrammarPtr& powershell() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    // Shared by the expanding strings and by ordinary code below. Single-quoted strings and @'
    // here-strings do not get these rules, because PowerShell expands nothing in them.
    auto vars = [] {
      return Rules{region(S(R"(\$\()"), S(R"(\))"), S("interpolation"), {include(S("$self"))}),
                   token(S(R"(\$(?:[A-Za-z_][\w]*:)?[A-Za-z_?^$][\w]*|\$\{[^{}\n]*\})"), S("variable"))};
    };
    p.first = {region(S("<#"), S("#>"), S("comment")), lineComment(S("#"))};
    // A here-string opens only at the end of a line and closes only at the start of one, so quotes
    // in its body are ordinary text. These rules go before the quoted ones, which would end at the
    // first inner quote.
    p.strings = {region(S(R"~(@"[ \t]*$)~"), S(R"~(^"@)~"), S("string"), vars()),
                 region(S(R"(@'[ \t]*$)"), S(R"(^'@)"), S("string")),
                 quoted({.quote = S("\""), .escape = S("`"), .doubled = true, .multiline = true, .rules = vars()}),
                 quoted({.quote = S("'"), .doubled = true, .multiline = true})};
    p.middle = vars();
    // What follows the bracket tells a type from an index: [int]$n and [math]:: match, while the
    // [i] of "$a[i] + 1" does not.
    p.middle.push_back(token(S(R"(\[[A-Za-z_][\w.\[\]]*\](?=\s*[$\[(]|::|$))"), S("type")));
    // A blank or line start must precede the dash, so -Path is a parameter but the -Item of
    // Get-Item is not.
    p.middle.push_back(token(S(R"((?<=\s|^)-[A-Za-z][\w]*)"), S("attribute")));
    p.numbers = {.hex = true, .suffix = S("(?:kb|mb|gb|tb|pb|[dl])?")};
    // Accepts one hyphenated part, so that Get-ChildItem is looked up in the word lists as a
    // whole.
    p.word = R"((?<![\w$-])[A-Za-z_][\w]*(?:-[A-Za-z][\w]*)?)";
    useWords(p, "powershell");
    p.capitalTypes = false;
    // Commands are normally called without parentheses, which the shared call rule requires, so
    // hyphenated names are coloured here, after the word table.
    p.last = {token(S(R"([A-Za-z]+-[A-Za-z]+)"), S("function"))};
    p.operators = "+-*/%=<>!&|";
    return make({"powershell", "ps1 pwsh ps posh", "ps1 psm1 psd1", "", true, "#", "<#", "#>", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& r() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = "#";
    p.blockComment = false;
    // The dashes are captured and required again at the end: r"--(...)--" is not closed by a )"
    // inside it. Being first, the rule takes the r together with its quote.
    p.strings = {region({.begin = S(R"~([rR]"(-*)[(\[{])~"),
                         .end = S(R"~([)\]}]\1")~"),
                         .scope = S("string"),
                         .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 quoted({.quote = S("'"), .escape = S("\\"), .multiline = true}),
                 token(S(R"(`[^`\n]*`)"), S("variable"))};
    p.numbers = {.hex = true, .suffix = S("[Li]?")};
    // Dots are name characters, so data.frame is one word and not a member access.
    p.word = R"((?<![\w.])[A-Za-z.][\w.]*)";
    useWords(p, "r");
    p.capitalTypes = false;
    p.operators = "+-*/%=<>!&|^~?:$@";
    return make({"r", "rscript splus", "r rprofile", ".Rprofile", false, "#", nullptr, nullptr, "\"'`"}, p);
  }();
  return g;
}

const GrammarPtr& sql() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = "--";
    // Only single quotes and dollar quotes delimit strings; double-quoted and backquoted text
    // names a table or column and is coloured as a variable. A body opened by $fn$ runs to the
    // next $fn$, so quotes inside it are plain text.
    p.strings = {
        quoted({.quote = S("'"), .prefix = S("[NnEe]?"), .doubled = true, .multiline = true}),
        region(S(R"~(")~"), S(R"~(")~"), S("variable")), region(S("`"), S("`"), S("variable")),
        region(
            {.begin = S(R"(\$([A-Za-z_]\w*)?\$)"), .end = S(R"(\$\1\$)"), .scope = S("string"), .endRefsBegin = true})};
    p.middle = {token(S(R"([@:$][A-Za-z_]\w*|\?)"), S("variable"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w$@])[A-Za-z_][\w$]*)";
    // The lists are set here and not through useWords. Lower case is enough because the grammar
    // ignores case. Each piece but the last must end in a blank: adjacent literals are joined, and
    // "cross" would otherwise fuse with "current".
    p.keywords =
        "add all alter and any as asc begin between by case cascade check column commit constraint create cross "
        "current database declare default delete desc distinct drop else end escape except exec exists explain "
        "fetch for foreign from full function grant group having if in index inner insert intersect into is join "
        "key left like limit merge natural not null offset on or order outer over partition primary procedure "
        "references replace returning revoke right rollback select set table then to top transaction trigger "
        "truncate union unique update using values view when where while window with "
        // definitions of tables, functions, triggers and rights (PostgreSQL, MySQL, SQLite)
        "action after always analyze array authorization auto_increment autoincrement before collate comment "
        "concurrently conflict cost cycle deferrable deferred definer do domain each elsif enable disable engine "
        "exception execute extension first following generated global identity ilike immediate immutable "
        "increment initially inout instead invoker isolation language last lateral leakproof level local loop "
        "materialized minvalue maxvalue no notice nothing nulls of only out owned owner parallel perform "
        "precision preceding pragma privileges public raise range recursive refresh rename restrict return "
        "returns role row rows schema security sequence session setof similar stable start statement stored "
        "strict temp temporary tablespace type unbounded unlogged user vacuum varying volatile without work zone";
    p.literals = "true false null";
    p.types =
        "bigint binary bit blob boolean char date datetime decimal double float int integer interval json "
        "jsonb money numeric real serial smallint text time timestamp uuid varchar";
    p.variables = "";
    p.functions = "avg count max min sum coalesce nullif cast concat lower upper substring trim now round length";
    // functionDeclarations keeps its default, which contains "function", so total in "create
    // function total" is still coloured as a function.
    p.declarations = "";
    p.capitalTypes = false;
    p.operators = "+-*/%=<>!|&^~";
    return make({"sql", "postgresql postgres mysql sqlite plsql tsql", "sql", "", true, "--", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

}  // namespace tesk::languages
