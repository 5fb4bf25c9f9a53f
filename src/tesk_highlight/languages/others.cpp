// Grammars of languages outside the C family.
#include "tesk_highlight/languages/languages.h"

namespace tesk::languages {

using namespace tesk::build;

namespace {

GrammarPtr make(const Identity& id, const Program& p) {
  Grammar g = grammarOf(id);
  g.rules = programRules(p);
  return keep(std::move(g));
}

}  // namespace

const GrammarPtr& batch() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    p.first = {token(S(R"((?:^|(?<=[&|(]))[ \t]*@?(?:rem\b|::).*$)"), S("comment")), token(S(R"(^[ \t]*:[A-Za-z_]\w*)"), S("function"))};
    p.strings = {quoted({.quote = S("\"")})};
    p.middle = {token(S(R"(%~?[A-Za-z_][\w]*%|%%~?[A-Za-z]|%[0-9*]|![A-Za-z_]\w*!)"), S("variable"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w%!.-])[A-Za-z_][\w-]*)";
    p.keywords = "if else not exist defined errorlevel equ neq lss leq gtr geq for in do goto call exit setlocal "
                 "endlocal enabledelayedexpansion shift";
    p.literals = "on off nul con";
    p.types = "";
    p.variables = "";
    p.functions = "echo set cd chdir copy del dir erase md mkdir move pause popd pushd rd rmdir ren start title "
                  "type cls color choice find findstr where xcopy robocopy timeout";
    p.declarations = "";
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
    p.first = {token(S(R"(#_)"), S("comment"))};
    p.strings = {quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 token(S(R"(#"(?:[^"\\]|\\.)*")"), S("regexp")),
                 token(S(R"(\\(?:newline|space|tab|formfeed|backspace|return|u[0-9a-fA-F]{4}|.))"), S("string"))};
    p.middle = {token(S(R"(::?[A-Za-z_*+!?<>=/.\-][\w*+!?<>=/.:\-#]*)"), S("literal.symbol")),
                token(S(R"(\^[A-Za-z]\w*)"), S("meta"))};
    p.numbers = {.hex = true, .suffix = S("(?:[MN]|/\\d+)?")};
    p.word = R"((?<![\w*+!?<>=/.:#\-])[A-Za-z_*+!?<>=/.\-][\w*+!?<>=/.\-']*)";
    p.keywords = "def defn defn- defmacro defmulti defmethod defprotocol defrecord deftype defonce let letfn fn if "
                 "if-let if-not when when-let when-not cond condp case do loop recur try catch finally throw ns "
                 "require import use quote var new set! and or not doseq dotimes for binding";
    p.literals = "nil true false";
    p.types = "";
    p.variables = "";
    p.functions = "map filter reduce first rest cons conj assoc dissoc get println str count apply partial comp "
                  "range into vec list hash-map atom swap! reset! deref";
    p.declarations = "defrecord deftype defprotocol";
    p.capitalTypes = true;
    p.operators = "'`~@&";
    return make({"clojure", "clj cljs cljc edn", "clj cljs cljc edn", "", false, ";", nullptr, nullptr, "\""}, p);
  }();
  return g;
}

const GrammarPtr& cmake() {
  static const GrammarPtr g = [] {
    Program p;
    p.lineComment = nullptr;
    p.blockComment = false;
    p.first = {region({.begin = S(R"(#\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("comment"), .endRefsBegin = true}),
               lineComment(S("#"))};
    p.strings = {region({.begin = S(R"(\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true,
                         .rules = {token(S(R"(\$(?:ENV|CACHE)?\{[^}\n]*\})"), S("variable"))}})};
    p.middle = {token(S(R"(\$(?:ENV|CACHE)?\{[^}\n]*\}|\$<[^>\n]*>)"), S("variable"))};
    p.numbers = {};
    p.word = R"((?<![\w$-])[A-Za-z_][\w]*)";
    p.keywords = "if elseif else endif foreach endforeach while endwhile function endfunction macro endmacro "
                 "return break continue block endblock";
    p.literals = "ON OFF TRUE FALSE YES NO Y N IGNORE NOTFOUND";
    p.types = "";
    p.variables = "";
    p.functions = "set unset option project cmake_minimum_required add_executable add_library add_subdirectory "
                  "add_custom_command add_custom_target add_dependencies add_definitions add_compile_options "
                  "add_test find_package include include_directories install list message string file "
                  "target_link_libraries target_include_directories target_compile_definitions "
                  "target_compile_options target_sources set_target_properties get_filename_component "
                  "configure_file enable_testing";
    p.declarations = "";
    p.capitalTypes = false;
    p.last = {token(S(R"(\b[A-Z][A-Z0-9_]{2,}\b)"), S("variable"))};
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
    p.strings = {quoted({.quote = S("\"\"\""), .multiline = true}), quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 token(S(R"('(?:[^'\\\n]|\\.)*')"), S("literal.symbol")),
                 token(S(R"(\$(?:\\.|.))"), S("string"))};
    p.middle = {token(S(R"(^-[a-z_]\w*)"), S("meta")), token(S(R"(\?[A-Za-z_]\w*)"), S("meta")),
                token(S(R"(\b[A-Z_]\w*)"), S("variable")), token(S(R"(\b\d+#[0-9a-zA-Z]+)"), S("number"))};
    p.numbers = {.separator = S("_")};
    p.word = R"((?<![\w$@])[a-z]\w*)";
    p.keywords = "after and andalso band begin bnot bor bsl bsr bxor case catch cond div end fun if let maybe "
                 "not of or orelse receive rem try when xor";
    p.literals = "true false undefined ok error";
    p.types = "";
    p.variables = "";
    p.functions = "spawn self send exit throw length hd tl element setelement is_atom is_list is_integer "
                  "io format apply";
    p.declarations = "";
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
    p.first = {token(S(R"(///.*$)"), S("comment.doc")), blockComment(S("(*"), S("*)"), true)};
    p.strings = {quoted({.quote = S("\"\"\""), .prefix = S(R"(\$?)"), .multiline = true}),
                 quoted({.quote = S("\""), .prefix = S(R"([@$]?)"), .escape = S("\\"), .multiline = true}),
                 token(S(R"~('(?:\\.|[^\\'\n])'B?)~"), S("string"))};
    p.middle = {token(S(R"(\[<[^>\n]*>\])"), S("meta")), token(S(R"(^[ \t]*#[a-z]+.*$)"), S("meta"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"),
                 .suffix = S("[yYsSlLnNuUmMfF]{0,2}")};
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    p.keywords =
        "abstract and as assert base begin class default delegate do done downcast downto elif else end exception "
        "extern finally fixed for fun function global if in inherit inline interface internal lazy let match "
        "member module mutable namespace new not of open or override private public rec return select static "
        "struct then to try type upcast use val void when while with yield";
    p.literals = "true false null None Some";
    p.types = "bool byte char decimal double float float32 int int16 int32 int64 list option sbyte seq string "
              "uint uint16 uint32 uint64 unit";
    p.variables = "this base";
    p.functions = "printf printfn sprintf failwith ignore raise id fst snd";
    p.declarations = "type module exception";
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
    p.strings = {quoted({.quote = S("\""), .escape = S("\\")}),
                 token(S(R"~((?<![\w'])'(?:\\(?:[^\s]|\d+)|[^\\'\n])')~"), S("string"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_")};
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    p.keywords = "as case class data default deriving do else family forall foreign hiding if import in infix "
                 "infixl infixr instance let mdo module newtype of proc qualified rec then type where";
    p.literals = "True False Nothing Just Left Right LT EQ GT";
    p.types = "Int Integer Float Double Char String Bool IO Maybe Either Word";
    p.variables = "";
    p.functions = "map filter foldr foldl print putStrLn return pure show read fmap";
    p.declarations = "data newtype type class instance";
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
    auto interp = [] { return Rules{interpolation(S("$("), S(")"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))}; };
    p.first = {blockComment(S("#="), S("=#"), true), lineComment(S("#"))};
    p.strings = {quoted({.quote = S("\"\"\""), .prefix = S(R"((?:[a-z]\w*)?)"), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 quoted({.quote = S("\""), .prefix = S(R"((?:[a-z]\w*)?)"), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 token(S(R"~((?<![\w)\]}'.])'(?:\\.|[^\\'\n])')~"), S("string")),
                 region(S("`"), S("`"), S("string"), interp())};
    p.middle = {token(S(R"(@[A-Za-z_]\w*)"), S("meta")), token(S(R"((?<![:\w]):[A-Za-z_]\w*)"), S("literal.symbol"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("(?:im|f0)?")};
    p.word = R"((?<![\w!])[A-Za-z_]\w*!?)";
    p.keywords = "baremodule begin break catch const continue do else elseif end export finally for function "
                 "global if import in isa let local macro module quote return struct try using where while "
                 "abstract mutable primitive type";
    p.literals = "true false nothing missing Inf NaN";
    p.types = "Int Int8 Int16 Int32 Int64 UInt UInt8 Float32 Float64 Bool Char String Symbol Any Nothing "
              "Vector Matrix Array Dict Tuple";
    p.variables = "";
    p.functions = "println print push! pop! length size zeros ones map filter reduce collect";
    p.declarations = "struct type module";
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
    p.first = {token(S(R"(^#!.*$)"), S("meta")),
               region({.begin = S(R"(--\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("comment"), .endRefsBegin = true}),
               lineComment(S("--"))};
    p.strings = {region({.begin = S(R"(\[(=*)\[)"), .end = S(R"(\]\1\])"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")})};
    p.middle = {token(S(R"((?<=:)[A-Za-z_]\w*(?=[ \t]*[({"']))"), S("function"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w.:])[A-Za-z_]\w*)";
    p.keywords = "and break do else elseif end for function goto if in local not or repeat return then until "
                 "while continue export type";
    p.literals = "true false nil";
    p.types = "";
    p.variables = "self _G _ENV";
    p.functions = "assert error ipairs next pairs pcall print rawget rawset require select setmetatable "
                  "getmetatable tonumber tostring type unpack xpcall";
    p.declarations = "";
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
    p.strings = {quoted({.quote = S("\"")}), quoted({.quote = S("'")}), quoted({.quote = S("`"), .escape = S("\\")})};
    p.middle = {token(S(R"(^[ \t]*[A-Za-z_.$?][\w.$?@]*:)"), S("function")), token(S(R"(^[ \t]*%[ \t]*[a-z]+.*$)"), S("meta")),
                token(S(R"((?<![\w$.])(?:0[xh][0-9a-f_]+|[0-9][0-9a-f_]*h|0[by][01_]+|[01_]+[by]|0[oq][0-7_]+|[0-7_]+[oq]|\$[0-9][0-9a-f_]*)(?![\w$]))"), S("number"))};
    p.numbers = {};
    p.word = R"((?<![\w$.%])[A-Za-z_.$?][\w.$?@]*)";
    p.keywords =
        "mov movzx movsx lea push pop call ret jmp je jne jz jnz jg jge jl jle ja jae jb jbe jc jnc js jns loop "
        "cmp test add sub mul imul div idiv inc dec neg not and or xor shl shr sal sar rol ror nop int syscall "
        "sysenter hlt cli sti leave enter cdq cqo xchg cmove cmovne sete setne rep movsb movsd stosb stosd "
        "section segment global extern bits default align db dw dd dq dt resb resw resd resq times equ incbin "
        "org struc endstruc istruc iend at";
    p.literals = "";
    p.types = "byte word dword qword tword oword yword ptr near far short rel abs";
    p.variables = "eax ebx ecx edx esi edi esp ebp rax rbx rcx rdx rsi rdi rsp rbp r8 r9 r10 r11 r12 r13 r14 r15 "
                  "ax bx cx dx si di sp bp al ah bl bh cl ch dl dh cs ds es fs gs ss rip eip xmm0 xmm1 xmm2 xmm3 "
                  "xmm4 xmm5 xmm6 xmm7";
    p.functions = "";
    p.declarations = "";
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
    p.first = {region(S(R"(\(\*\*(?!\)))"), S(R"(\*\))"), S("comment.doc")), blockComment(S("(*"), S("*)"), true)};
    p.strings = {region({.begin = S(R"(\{([a-z_]*)\|)"), .end = S(R"(\|\1\})"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 token(S(R"~((?<![\w'])'(?:\\(?:[\\"'ntbr ]|\d{3}|x[0-9a-fA-F]{2})|[^\\'\n])')~"), S("string"))};
    p.middle = {token(S(R"(\[@@?@?[^\]\n]*\])"), S("meta")), token(S(R"((?<![\w'])'[a-z_]\w*)"), S("type"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("[lLn]?")};
    p.word = R"((?<![\w'])[A-Za-z_][\w']*)";
    p.keywords = "and as assert begin class constraint do done downto else end exception external for fun "
                 "function functor if in include inherit initializer lazy let match method module mutable new "
                 "nonrec object of open or private rec sig struct then to try type val virtual when while with "
                 "land lor lxor lsl lsr asr mod";
    p.literals = "true false None Some";
    p.types = "int float bool char string unit list array option ref exn bytes";
    p.variables = "";
    p.functions = "print_string print_endline printf failwith raise ignore";
    p.declarations = "type module exception class";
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
    auto vars = [] {
      return Rules{region(S(R"(\$\()"), S(R"(\))"), S("interpolation"), {include(S("$self"))}),
                   token(S(R"(\$(?:[A-Za-z_][\w]*:)?[A-Za-z_?^$][\w]*|\$\{[^}\n]*\})"), S("variable"))};
    };
    p.first = {region(S("<#"), S("#>"), S("comment")), lineComment(S("#"))};
    p.strings = {region(S(R"~(@"[ \t]*$)~"), S(R"~(^"@)~"), S("string"), vars()),
                 region(S(R"(@'[ \t]*$)"), S(R"(^'@)"), S("string")),
                 quoted({.quote = S("\""), .escape = S("`"), .doubled = true, .multiline = true, .rules = vars()}),
                 quoted({.quote = S("'"), .doubled = true, .multiline = true})};
    p.middle = vars();
    p.middle.push_back(token(S(R"(\[[A-Za-z_][\w.\[\]]*\](?=\s*[$\[(]|::|$))"), S("type")));
    p.middle.push_back(token(S(R"((?<=\s|^)-[A-Za-z][\w]*)"), S("attribute")));
    p.numbers = {.hex = true, .suffix = S("(?:kb|mb|gb|tb|pb|[dl])?")};
    p.word = R"((?<![\w$-])[A-Za-z_][\w]*(?:-[A-Za-z][\w]*)?)";
    p.keywords = "begin break catch class continue data define do dynamicparam else elseif end enum exit filter "
                 "finally for foreach from function hidden if in param process return static switch throw trap "
                 "try until using var while workflow";
    p.literals = "";
    p.types = "";
    p.variables = "";
    p.functions = "write-host write-output write-error get-item get-childitem set-location get-content "
                  "set-content new-item remove-item import-module invoke-command where-object foreach-object "
                  "select-object";
    p.declarations = "class enum function";
    p.capitalTypes = false;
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
    p.strings = {region({.begin = S(R"~([rR]"(-*)[(\[{])~"), .end = S(R"~([)\]}]\1")~"), .scope = S("string"), .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true}),
                 quoted({.quote = S("'"), .escape = S("\\"), .multiline = true}),
                 token(S(R"(`[^`\n]*`)"), S("variable"))};
    p.numbers = {.hex = true, .suffix = S("[Li]?")};
    p.word = R"((?<![\w.])[A-Za-z.][\w.]*)";
    p.keywords = "if else repeat while function for in next break return switch";
    p.literals = "TRUE FALSE NULL NA NA_integer_ NA_real_ NA_character_ Inf NaN T F";
    p.types = "";
    p.variables = "";
    p.functions = "library require c list print cat paste paste0 data.frame matrix vector length sum mean "
                  "apply lapply sapply";
    p.declarations = "";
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
    p.strings = {quoted({.quote = S("'"), .prefix = S("[NnEe]?"), .doubled = true, .multiline = true}),
                 region(S(R"~(")~"), S(R"~(")~"), S("variable")), region(S("`"), S("`"), S("variable")),
                 region({.begin = S(R"(\$([A-Za-z_]\w*)?\$)"), .end = S(R"(\$\1\$)"), .scope = S("string"), .endRefsBegin = true})};
    p.middle = {token(S(R"([@:$][A-Za-z_]\w*|\?)"), S("variable"))};
    p.numbers = {.hex = true};
    p.word = R"((?<![\w$@])[A-Za-z_][\w$]*)";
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
    p.types = "bigint binary bit blob boolean char date datetime decimal double float int integer interval json "
              "jsonb money numeric real serial smallint text time timestamp uuid varchar";
    p.variables = "";
    p.functions = "avg count max min sum coalesce nullif cast concat lower upper substring trim now round length";
    p.declarations = "";
    p.capitalTypes = false;
    p.operators = "+-*/%=<>!|&^~";
    return make({"sql", "postgresql postgres mysql sqlite plsql tsql", "sql", "", true, "--", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

}  // namespace tesk::languages
