// Grammars of the C family and other brace languages.
#include "tesk_highlight/languages/languages.h"

namespace tesk::languages {

using namespace tesk::build;

namespace {

// Assembles a grammar in one step for languages whose rule list is exactly what programRules
// returns. The result is a pointer to a const Grammar, so a language that must add rules around
// that list, as hcl and php do, has to repeat these steps and make its change before keep().
GrammarPtr make(const Identity& id, const Program& p, std::map<QString, Rules> repository = {}) {
  Grammar g = grammarOf(id);
  g.rules = programRules(p);
  g.repository = std::move(repository);
  return keep(std::move(g));
}

// Also the base of the C++ and Objective-C lists. The pieces join into one string of words
// separated by blanks: a piece that another follows has to end with a blank, and a list appended
// elsewhere has to start with one, or two words fuse into one.
const char* kCKeywords =
    "auto break case const continue default do else enum extern for goto if inline register restrict return "
    "sizeof static struct switch typedef union volatile while _Alignas _Alignof _Atomic _Generic _Noreturn "
    "_Static_assert _Thread_local";
// Extended by cpp() and objectivec() in the same way as the keywords, so a type added here reaches
// all three grammars.
const char* kCTypes =
    "bool char double float int long short signed unsigned void size_t ssize_t ptrdiff_t intptr_t uintptr_t "
    "int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t wchar_t FILE";

// A directive line of the C preprocessor; a comment after it is a comment
// (#define X 1 /* c */, #include <a.h> // c).
RulePtr cDirective() { return directiveLine(R"(^[ \t]*#[ \t]*[A-Za-z_]\w*)", true); }

// The first region is the raw string. Group 1 captures the delimiter, at most 16 characters, and
// endRefsBegin lets \1 in the end pattern stand for it. For R"x(a)"b)x" the captured text is x, so
// the )" after a does not close the string and )x" does. With no delimiter, as in R"(a)", the end
// is just )". Backslashes have no meaning inside, hence no escape rule in this region.
Rules cppStrings() {
  return {region({.begin = S(R"~((?:u8|[uUL])?R"([^()\\ \t\n]{0,16})\()~"),
                  .end = S(R"~(\)\1")~"),
                  .scope = S("string"),
                  .endRefsBegin = true}),
          quoted({.quote = S("\""), .prefix = S("(?:u8|[uUL])?"), .escape = S("\\")}),
          quoted({.quote = S("'"), .prefix = S("(?:u8|[uUL])?"), .escape = S("\\")})};
}

// "${...}" inside template strings runs the language's own rules.
Rules templateString() {
  // Because "$self" brings this rule in again, a template string may stand inside the braces of
  // another: in `a${`b`}c` the second backtick opens an inner string instead of closing the outer
  // one.
  return {quoted({.quote = S("`"),
                  .escape = S("\\"),
                  .multiline = true,
                  .rules = {interpolation(S("${"), S("}"), {include(S("$self"))})}})};
}

Rules jsRegex() {
  return {token(
      S(R"~((?<=(?:^|[=(,:;!&|?{}\[]|\breturn|\btypeof)[ \t]*)/(?![*/])(?:[^/\\\n\[]|\\.|\[(?:[^\]\\\n]|\\.)*\])+/[dgimsuvy]*)~"),
      S("regexp"))};
}

const char* kJsKeywords =
    "async await break case catch class const continue debugger default delete do else export extends finally "
    "for from function if import in instanceof let new of return static switch throw try typeof var void while "
    "with yield get set";
const char* kJsFunctions = "require console";
// Only the words that TypeScript adds; javascriptProgram joins them to kJsKeywords, so a word
// common to both languages belongs in that list.
const char* kTsKeywords =
    "abstract as asserts declare enum implements interface is keyof namespace override private protected public "
    "readonly satisfies type unique infer module";
const char* kTsTypes = "any bigint boolean never number object string symbol unknown void";

// JSX elements: a tag with its attributes; braces inside run the language's rules.
Rules jsxTags() {
  // Has no scope of its own, so the braces and plain code keep the enclosing one. The nested state
  // matters for the tag's end: in onClick={() => f()} the > of the arrow is met inside the braces,
  // where the tag's end pattern is not tried.
  auto braces = region(S(R"(\{)"), S(R"(\})"), QString(), {include(S("$self"))});
  // The lookbehind tells a tag from a comparison or a type argument: in a<b the < follows a word
  // character and is refused, in (<b> it is accepted. The name must be complete, followed by a
  // blank, a slash or >, so <T,> opens nothing. Group 2 holds the slash of a closing tag, which
  // lets </div> use the same region. The fragments <> and </> have no name and need the separate
  // token at the end.
  return {region({.begin = S(R"~((?<![\w)\]$])(<)(/?)([A-Za-z][\w.:-]*)(?=[\s/>]))~"),
                  .end = S("/?>"),
                  .endScope = S("punctuation"),
                  .beginCaptures = {{1, S("punctuation")}, {2, S("punctuation")}, {3, S("tag")}},
                  .rules = {token(S(R"([A-Za-z_][\w:-]*)"), S("attribute")), token(S("="), S("operator")),
                            quoted({.quote = S("\""), .multiline = true}), quoted({.quote = S("'"), .multiline = true}),
                            braces}}),
          token(S(R"(</?>)"), S("punctuation"))};
}

// Common source of the JavaScript, TypeScript, JSX and TSX grammars, so a change here reaches all
// four unless it depends on one of the flags.
Program javascriptProgram(bool typescript, bool jsx) {
  Program p;
  p.first = {token(S(R"(^#!.*$)"), S("meta"))};
  p.strings = cStrings();
  for (auto& r : templateString()) p.strings.push_back(r);
  // Kept out of the plain TypeScript grammar because a type assertion looks like a tag: in x =
  // <string>value the tag pattern would match <string and go on to colour up to the > as
  // attributes.
  if (jsx)
    for (auto& r : jsxTags()) p.strings.push_back(r);
  p.middle = jsRegex();
  if (typescript) p.middle.push_back(annotation());
  // Takes the n of a BigInt such as 10n. Setting a single field leaves the others as Program
  // starts them, whereas a grammar that assigns a whole braced list replaces them all, and a form
  // it does not name is then off.
  p.numbers.suffix = S("n?");
  // Static because constData() points into the array, which has to outlive this function as p is
  // returned. It is built once, on the first call, whichever variant makes it.
  static const QByteArray tsKeywords = QByteArray(kJsKeywords) + " " + kTsKeywords;
  p.keywords = typescript ? tsKeywords.constData() : kJsKeywords;
  p.literals = "true false null undefined NaN Infinity";
  p.types = typescript ? kTsTypes : "";
  p.variables = "this super arguments globalThis";
  p.functions = kJsFunctions;
  p.declarations = typescript ? "class interface enum type namespace extends implements" : "class extends";
  // A run of operator characters must not swallow a slash: after "=", "&&", "?", ":" or "!"
  // the slash opens a regular expression (x=/a'b/), which the rule above takes at that
  // position. A slash that opens none is a division on its own.
  p.last = {token(S("/=?"), S("operator"))};
  p.operators = "+-*%=<>!&|^~?:";
  return p;
}

}  // namespace

// As with the other grammars here, the object is built on the first call and the same pointer is
// returned afterwards. That identity matters: the compiled form is stored in the grammar itself,
// so a fresh object per call would be compiled again each time.
const GrammarPtr& c() {
  static const GrammarPtr g = [] {
    Program p;
    p.strings = cStrings();
    p.middle = {cDirective()};
    // The separator makes 1'000 one number; without it the quote would be free to open a character
    // literal. The suffix allows up to three letters, as in 10ULL or 1.5f.
    p.numbers = {.hex = true, .binary = true, .separator = S("'"), .suffix = S("[uUlLfF]{0,3}")};
    p.keywords = kCKeywords;
    p.literals = "true false NULL";
    p.types = kCTypes;
    p.variables = "";
    p.functions = "printf malloc free memcpy memset strlen sizeof";
    p.declarations = "struct union enum";
    p.capitalTypes = false;
    // The fields go by position: name, aliases, extensions, file names, a flag, the line comment,
    // the two block comment marks and the quotes. Aliases and extensions are both strings of words
    // separated by blanks, so swapping them still compiles.
    return make({"c", "h", "c h", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& cpp() {
  static const GrammarPtr g = [] {
    Program p;
    p.strings = cppStrings();
    p.middle = {cDirective()};
    p.numbers = {.hex = true, .binary = true, .separator = S("'"), .suffix = S("[uUlLfFzZ]{0,3}|_[A-Za-z_]\\w*")};
    // Static so that the pointer handed to p.keywords stays valid after the lambda returns. The
    // blank before alignas keeps it apart from _Thread_local, the last word of the C list.
    static const QByteArray kw =
        QByteArray(kCKeywords) +
        " alignas alignof and asm catch class co_await co_return co_yield concept consteval constexpr constinit "
        "const_cast decltype delete dynamic_cast explicit export final friend mutable namespace new noexcept not "
        "operator or override private protected public reinterpret_cast requires static_assert static_cast "
        "template thread_local throw try typeid typename using virtual xor";
    p.keywords = kw.constData();
    p.literals = "true false nullptr NULL";
    static const QByteArray types = QByteArray(kCTypes) + " char8_t char16_t char32_t std string vector map";
    p.types = types.constData();
    p.variables = "this";
    p.functions = "";
    p.declarations = "class struct union enum namespace concept";
    p.operators = "+-*/%=<>!&|^~?:";
    return make({"cpp", "c++ cxx hpp cc hh", "cpp cc cxx hpp hh hxx ipp ixx", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& csharp() {
  static const GrammarPtr g = [] {
    Program p;
    // In a verbatim string a doubled quote stands for one quote. With @"a""b" the quote after a is
    // followed by another, so the end pattern refuses it and the escape token takes both; the
    // quote after b is alone and closes the string. In the $" form the tokens for {{ and }} come
    // before the interpolation, since {{ would otherwise open one. That form also ends at the end
    // of the line when its quote is missing.
    p.strings = {region(S(R"~(\$?@"|@\$")~"), S(R"~("(?!"))~"), S("string"), {token(S(R"~("")~"), S("string.escape"))}),
                 region(S(R"~(\$")~"), S(R"~("|$)~"), S("string"),
                        {token(S(R"(\\.)"), S("string.escape")), token(S(R"(\{\{|\}\})"), S("string.escape")),
                         interpolation(S("{"), S("}"), {include(S("$self"))})}),
                 quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")})};
    // The second token colours an attribute from its bracket to the end of its name, as in
    // [Serializable] or [Obsolete("x")]. The capital letter and the ] or ( required after the name
    // leave indexing such as a[0] or a[i + 1] alone.
    p.middle = {directiveLine(R"(^[ \t]*#[ \t]*[a-z]+)", false), token(S(R"(\[[A-Z]\w*(?=[\]\(]))"), S("meta"))};
    p.numbers.suffix = S("[uUlLfFdDmM]{0,2}");
    useWords(p, "csharp");
    return make({"csharp", "cs c#", "cs csx", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& dart() {
  static const GrammarPtr g = [] {
    Program p;
    // The two forms cannot compete: after the dollar one needs a brace and the other a letter or
    // underscore.
    auto interp = [] {
      return Rules{interpolation(S("${"), S("}"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))};
    };
    // The triple quotes must come before the single ones, which match at the same position:
    // """a""" would otherwise start with the empty string "". The forms with the r prefix are raw,
    // so they have neither an escape nor interpolation, and r"\d$x" is one plain string.
    p.strings = {quoted({.quote = S("\"\"\""), .prefix = S("r"), .multiline = true}),
                 quoted({.quote = S("'''"), .prefix = S("r"), .multiline = true}),
                 quoted({.quote = S("\""), .prefix = S("r")}),
                 quoted({.quote = S("'"), .prefix = S("r")}),
                 quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 quoted({.quote = S("'''"), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 quoted({.quote = S("\""), .escape = S("\\"), .rules = interp()}),
                 quoted({.quote = S("'"), .escape = S("\\"), .rules = interp()})};
    p.middle = {annotation()};
    p.numbers = {.hex = true, .separator = S("_")};
    useWords(p, "dart");
    return make({"dart", "", "dart", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& go() {
  static const GrammarPtr g = [] {
    Program p;
    // The backtick string is raw: with no escape and no inner rules it runs over lines up to the
    // next backtick, even one that follows a backslash.
    p.strings = {region(S("`"), S("`"), S("string")), quoted({.quote = S("\""), .escape = S("\\")}),
                 quoted({.quote = S("'"), .escape = S("\\")})};
    // The i suffix is for imaginary numbers, as in 3i.
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("i?")};
    useWords(p, "go");
    return make({"go", "golang", "go", "", false, "//", "/*", "*/", "\"'`"}, p);
  }();
  return g;
}

const GrammarPtr& groovy() {
  static const GrammarPtr g = [] {
    Program p;
    p.first = {token(S(R"(^#!.*$)"), S("meta"))};
    auto interp = [] {
      return Rules{interpolation(S("${"), S("}"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))};
    };
    // Only the double-quoted forms interpolate: "$x" gets a variable inside, '$x' does not. The
    // triple forms again stand before the single ones.
    p.strings = {quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 quoted({.quote = S("'''"), .escape = S("\\"), .multiline = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .rules = interp()}),
                 quoted({.quote = S("'"), .escape = S("\\")})};
    p.middle = {annotation()};
    p.numbers.suffix = S("[gGlLiIdDfF]?");
    useWords(p, "groovy");
    return make({"groovy", "gradle", "groovy gradle gvy gy gsh", "Jenkinsfile", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& java() {
  static const GrammarPtr g = [] {
    Program p;
    // The text block comes first, or its opening """ would be read as an empty string and a new
    // quote.
    p.strings = {quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true}),
                 quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")})};
    p.middle = {annotation()};
    p.numbers.suffix = S("[lLfFdD]?");
    useWords(p, "java");
    return make({"java", "jsp", "java", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& javascript() {
  static const GrammarPtr g = make({"javascript", "js mjs cjs", "js mjs cjs", "", false, "//", "/*", "*/", "\"'`"},
                                   javascriptProgram(false, false));
  return g;
}

const GrammarPtr& typescript() {
  static const GrammarPtr g = make({"typescript", "ts mts cts", "ts mts cts", "", false, "//", "/*", "*/", "\"'`"},
                                   javascriptProgram(true, false));
  return g;
}

const GrammarPtr& jsx() {
  static const GrammarPtr g =
      make({"jsx", "react", "jsx", "", false, "//", "/*", "*/", "\"'`"}, javascriptProgram(false, true));
  return g;
}

const GrammarPtr& tsx() {
  static const GrammarPtr g =
      make({"tsx", "", "tsx", "", false, "//", "/*", "*/", "\"'`"}, javascriptProgram(true, true));
  return g;
}

const GrammarPtr& kotlin() {
  static const GrammarPtr g = [] {
    Program p;
    p.nestedComments = true;
    auto interp = [] {
      return Rules{interpolation(S("${"), S("}"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))};
    };
    // The triple-quoted string is raw, so it has no escape and a backslash is ordinary text, but
    // it does interpolate, unlike the raw strings of dart().
    p.strings = {quoted({.quote = S("\"\"\""), .multiline = true, .noTrailingQuote = true, .rules = interp()}),
                 quoted({.quote = S("\""), .escape = S("\\"), .rules = interp()}),
                 quoted({.quote = S("'"), .escape = S("\\")})};
    p.middle = {annotation()};
    // Both letters of the suffix are optional and their order is fixed, which covers 7u, 10L, 10UL
    // and 1.5f.
    p.numbers = {.hex = true, .binary = true, .separator = S("_"), .suffix = S("[uU]?[lLfF]?")};
    useWords(p, "kotlin");
    return make({"kotlin", "kt kts", "kt kts", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& objectivec() {
  static const GrammarPtr g = [] {
    Program p;
    // The optional @ makes @"text" one string, sign included, while plain C strings still match.
    p.strings = {quoted({.quote = S("\""), .prefix = S("@?"), .escape = S("\\")}),
                 quoted({.quote = S("'"), .escape = S("\\")})};
    // The second token colours directives such as @interface and @property, sign included. It
    // needs a letter or underscore after the sign, so it cannot take the start of @"text", @[ or
    // @{.
    p.middle = {cDirective(), token(S(R"(@[A-Za-z_]\w*)"), S("keyword"))};
    p.numbers = {.hex = true, .binary = true, .suffix = S("[uUlLfF]{0,3}")};
    static const QByteArray kw =
        QByteArray(kCKeywords) +
        " self super in out inout oneway bycopy byref nonatomic atomic strong weak copy assign retain readonly "
        "readwrite getter setter nullable nonnull class public private protected namespace new delete template "
        "typename using virtual";
    p.keywords = kw.constData();
    p.literals = "YES NO nil Nil NULL true false nullptr";
    static const QByteArray types = QByteArray(kCTypes) + " id BOOL SEL IMP instancetype NSInteger NSUInteger CGFloat";
    p.types = types.constData();
    p.variables = "self super _cmd";
    p.functions = "NSLog";
    p.declarations = "interface implementation protocol class struct";
    return make(
        {"objectivec", "objc objective-c obj-c objectivecpp objc++", "m mm", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& rust() {
  static const GrammarPtr g = [] {
    Program p;
    p.nestedComments = true;
    // Both /// and //! also begin with the ordinary // mark, so this token has to be tried before
    // the line comment rule.
    p.first = {token(S(R"(//[/!].*$)"), S("comment.doc"))};
    // Group 1 of the raw string counts the hashes, and the end needs as many: in r#"a "b" c"# the
    // quotes around b have no hash after them and stay inside. The character literal stands before
    // the lifetime because both begin with a single quote. It takes exactly one character or
    // escape and a closing quote, so 'a' is a string, while 'static falls through to the lifetime
    // token.
    p.strings = {
        region({.begin = S(R"~(b?r(#*)")~"), .end = S(R"~("\1)~"), .scope = S("string"), .endRefsBegin = true}),
        quoted({.quote = S("\""), .prefix = S("b?"), .escape = S("\\"), .multiline = true}),
        token(S(R"~(b?'(?:\\(?:x[0-9a-fA-F]{2}|u\{[0-9a-fA-F]{1,6}\}|.)|[^\\'\n])')~"), S("string")),
        token(S(R"('[A-Za-z_]\w*(?!'))"), S("variable"))};
    // An attribute such as #[derive(Debug)] or #![no_std] runs to the first ] on its line. A macro
    // call needs the ! right after the name and then an opening bracket, so println!( and vec![
    // match but a!=b does not.
    p.middle = {token(S(R"(#!?\[[^\]\n]*\])"), S("meta")), token(S(R"([A-Za-z_]\w*!(?=[ \t]*[(\[{]))"), S("function"))};
    // An integer suffix is i or u followed by a width, so 10u8 and 1usize are whole numbers to the
    // highlighter; the closing ? lets a number go without one.
    p.numbers = {.hex = true,
                 .binary = true,
                 .octal = true,
                 .separator = S("_"),
                 .suffix = S("(?:[iu](?:8|16|32|64|128|size)|f32|f64)?")};
    useWords(p, "rust");
    // Only the double quote is listed, because a single one also begins a lifetime, as in &'a str,
    // and then has no partner.
    return make({"rust", "rs", "rs", "", false, "//", "/*", "*/", "\""}, p);
  }();
  return g;
}

const GrammarPtr& scala() {
  static const GrammarPtr g = [] {
    Program p;
    p.nestedComments = true;
    auto interp = [] {
      return Rules{interpolation(S("${"), S("}"), {include(S("$self"))}), token(S(R"(\$[A-Za-z_]\w*)"), S("variable"))};
    };
    // The optional prefix is the name of an interpolator, so the s of s"$x" is part of the string.
    // The character literal is a token that needs its closing quote after one character or escape,
    // so a lone ' opens nothing.
    p.strings = {quoted({.quote = S("\"\"\""),
                         .prefix = S(R"((?:[a-z]\w*)?)"),
                         .multiline = true,
                         .noTrailingQuote = true,
                         .rules = interp()}),
                 quoted({.quote = S("\""), .prefix = S(R"((?:[a-z]\w*)?)"), .escape = S("\\"), .rules = interp()}),
                 token(S(R"~('(?:\\.|[^\\'\n])')~"), S("string"))};
    p.middle = {annotation()};
    p.numbers.suffix = S("[lLfFdD]?");
    useWords(p, "scala");
    return make({"scala", "sc", "scala sc sbt", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& solidity() {
  static const GrammarPtr g = [] {
    Program p;
    // Stands ahead of the ordinary comment rule for the same reason as in rust(): /// starts with
    // //.
    p.first = {token(S(R"(///.*$)"), S("comment.doc"))};
    // The prefix makes hex"00ff" and unicode"..." single strings instead of a word followed by a
    // string.
    p.strings = {quoted({.quote = S("\""), .prefix = S("(?:unicode|hex)?"), .escape = S("\\")}),
                 quoted({.quote = S("'"), .prefix = S("(?:unicode|hex)?"), .escape = S("\\")})};
    p.numbers = {.hex = true, .separator = S("_")};
    useWords(p, "solidity");
    return make({"solidity", "sol", "sol", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& swift() {
  static const GrammarPtr g = [] {
    Program p;
    p.nestedComments = true;
    auto interp = [] { return Rules{interpolation(S("\\("), S(")"), {include(S("$self"))})}; };
    // the raw-string hashes are counted from the first one, so a run of "#" is tried once
    p.strings = {
        quoted(
            {.quote = S("\"\"\""), .prefix = S("(?<!#)#*"), .escape = S("\\"), .multiline = true, .rules = interp()}),
        quoted({.quote = S("\""), .prefix = S("(?<!#)#*"), .escape = S("\\"), .rules = interp()})};
    // The directives are listed by name, so a # that opens a raw string, as in #"a"#, is left to
    // the string rules. A directive such as #if colours the rest of its line too.
    p.middle = {token(S(R"(@[A-Za-z_]\w*)"), S("meta")),
                token(S(R"(#(?:if|elseif|else|endif|available|selector|warning|error)\b.*$)"), S("meta"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_")};
    useWords(p, "swift");
    return make({"swift", "", "swift", "", false, "//", "/*", "*/", "\""}, p);
  }();
  return g;
}

// Claims no alias, extension or file name, and mixes habits of many languages: comments with //
// and #, four kinds of quotes and @ annotations.
const GrammarPtr& generic() {
  static const GrammarPtr g = [] {
    Program p;
    p.hashComment = "#";
    p.strings = {quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true}),
                 quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'"), .escape = S("\\")}),
                 quoted({.quote = S("`"), .escape = S("\\"), .multiline = true})};
    p.middle = {annotation()};
    useWords(p, "generic");
    return make({"generic", "", "", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& protobuf() {
  static const GrammarPtr g = [] {
    Program p;
    p.strings = cStrings();
    p.numbers = {.hex = true, .octal = false};
    useWords(p, "protobuf");
    p.operators = "=;<>,.";
    return make({"protobuf", "proto", "proto", "", false, "//", "/*", "*/", "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& zig() {
  static const GrammarPtr g = [] {
    Program p;
    // The absence of block comments is stated twice and the two must agree: here for the colouring
    // rules, and by the two nullptr values below for the editing data.
    p.blockComment = false;
    p.first = {token(S(R"(//[/!].*$)"), S("comment.doc"))};
    // A multiline string is written as lines that each start with two backslashes, so one token to
    // the end of the line is enough and no state has to last over lines.
    p.strings = {token(S(R"(\\\\.*$)"), S("string")), quoted({.quote = S("\""), .escape = S("\\")}),
                 token(S(R"~('(?:\\(?:x[0-9a-fA-F]{2}|u\{[0-9a-fA-F]+\}|.)|[^\\'\n])')~"), S("string"))};
    p.middle = {token(S(R"(@[A-Za-z_]\w*)"), S("function"))};
    p.numbers = {.hex = true, .binary = true, .octal = true, .separator = S("_")};
    useWords(p, "zig");
    return make({"zig", "", "zig zon", "", false, "//", nullptr, nullptr, "\"'"}, p);
  }();
  return g;
}

const GrammarPtr& hcl() {
  static const GrammarPtr g = [] {
    Program p;
    p.hashComment = "#";
    // Group 1 is the heredoc's name, which must end the opening line. After <<EOT the text runs to
    // a line holding only EOT, indented or not; a line EOTX does not close it, because the end
    // pattern is anchored at both sides.
    p.strings = {region({.begin = S(R"(<<-?([A-Za-z_]\w*)$)"),
                         .end = S(R"(^[ \t]*\1$)"),
                         .scope = S("string"),
                         .beginScope = S("meta"),
                         .endScope = S("meta"),
                         .rules = {interpolation(S("${"), S("}"), {include(S("$self"))})},
                         .endRefsBegin = true}),
                 quoted({.quote = S("\""),
                         .escape = S("\\"),
                         .rules = {interpolation(S("${"), S("}"), {include(S("$self"))}),
                                   interpolation(S("%{"), S("}"), {include(S("$self"))})}})};
    // Marks the name in count = 3 but not in count == 3, since the = may not be followed by
    // another. Names may contain hyphens, and the lookbehind keeps a match from starting in the
    // middle of one.
    p.middle = {token(S(R"((?<![\w-])[A-Za-z_][\w-]*(?=[ \t]*=(?!=)))"), S("property"))};
    p.numbers = {.hex = false};
    useWords(p, "hcl");
    p.capitalTypes = false;
    // (the indentation is not given back to try the words after fewer blanks)
    p.last = {
        token(S(R"(^[ \t]*(?![ \t])(?:resource|data|module|variable|output|provider|locals|terraform|backend)\b)"),
              S("keyword"))};
    p.operators = "+-*/%=<>!&|?:";
    Identity id{"hcl", "terraform tf opentofu", "tf tfvars hcl", "", false, "#", "/*", "*/", "\""};
    // Done without make() because a rule has to go in front of the list that programRules returns,
    // and the list can no longer be changed once keep() has made the grammar const.
    Grammar gr = grammarOf(id);
    gr.rules = programRules(p);
    // block types at the start of a line come before the keyword table
    gr.rules.insert(
        gr.rules.begin(),
        token(
            S(R"(^[ \t]*(?![ \t])(?:resource|data|module|variable|output|provider|locals|terraform|backend|moved|import)\b)"),
            S("keyword")));
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& graphql() {
  static const GrammarPtr g = [] {
    Program p;
    // Here # takes the place of the // mark, whereas hcl() and php() set it as a hash comment.
    p.lineComment = "#";
    p.blockComment = false;
    p.strings = {quoted({.quote = S("\"\"\""), .multiline = true, .noTrailingQuote = true}),
                 quoted({.quote = S("\""), .escape = S("\\")})};
    p.middle = {token(S(R"(\$[A-Za-z_]\w*)"), S("variable")), token(S(R"(@[A-Za-z_]\w*)"), S("meta"))};
    p.numbers = {};
    // The lookbehind stops a word from starting after a dollar or inside another word, so the type
    // in $type is not looked up as a keyword.
    p.word = R"((?<![\w$])[A-Za-z_]\w*)";
    useWords(p, "graphql");
    p.operators = "!=|&:.";
    return make({"graphql", "gql", "graphql gql graphqls", "", false, "#", nullptr, nullptr, "\""}, p);
  }();
  return g;
}

const GrammarPtr& php() {
  static const GrammarPtr g = [] {
    Program p;
    p.hashComment = "#";
    // The braced form runs to the closing brace on the same line. The bare form takes at most one
    // property or one index, so in "$a->b->c" the variable is $a->b and the rest is plain string
    // text.
    auto interp = [] {
      return Rules{token(S(R"(\{\$[^{}\n]*\})"), S("variable")),
                   token(S(R"(\$[A-Za-z_]\w*(?:->[A-Za-z_]\w*|\[[^\][{}\n]*\])?)"), S("variable"))};
    };
    // The first region can open only at the very start of the text, and only if the first
    // character after blanks is a < that does not begin <?. A snippet that starts directly with
    // code therefore stays PHP. Its begin and end are lookaheads that consume nothing, which
    // leaves <?php for the token below. As html() is called while this static is being
    // initialised, building that grammar must not call php() in turn.
    p.first = {
        // HTML before the first "<?php" and after each "?>" runs the html grammar.
        region({.begin = S(R"((?<![\s\S])(?=[ \t\r\n]*<(?!\?)))"), .end = S(R"((?=<\?))"), .embed = html()}),
        region({.begin = S(R"(\?>)"), .end = S(R"((?=<\?))"), .beginScope = S("meta"), .embed = html()}),
        token(S(R"(<\?(?:php|=)?)"), S("meta")),
    };
    p.strings = {region({.begin = S(R"~(<<<[ \t]*(["']?)([A-Za-z_]\w*)\1$)~"),
                         .end = S(R"(^[ \t]*\2\b)"),
                         .scope = S("string"),
                         .beginScope = S("meta"),
                         .endScope = S("meta"),
                         .rules = interp(),
                         .endRefsBegin = true}),
                 quoted({.quote = S("\""), .escape = S("\\"), .multiline = true, .rules = interp()}),
                 quoted({.quote = S("'"), .multiline = true, .rules = {token(S(R"(\\['\\])"), S("string.escape"))}})};
    // The function token wants -> or :: before the name and a parenthesis after it, so run is
    // coloured in $o->run() but name in $o->name is not.
    p.middle = {token(S(R"(\$[A-Za-z_]\w*)"), S("variable")),
                token(S(R"((?<=->|::)[A-Za-z_]\w*(?=[ \t]*\())"), S("function")),
                token(S(R"(#\[[^\]\n]*\])"), S("meta"))};
    // As in graphql(), a word cannot start after a dollar, which keeps the variable $class from
    // being read as the keyword class.
    p.word = R"((?<![\w$])[A-Za-z_]\w*)";
    useWords(p, "php");
    Identity id{"php", "php8 phtml", "php phtml php8 php7", "", false, "//", "/*", "*/", "\"'"};
    Grammar gr = grammarOf(id);
    gr.rules = programRules(p);
    gr.rules.push_back(token(S(R"(\?>)"), S("meta")));
    return keep(std::move(gr));
  }();
  return g;
}

}  // namespace tesk::languages
