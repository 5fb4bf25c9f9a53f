// Markup, style-sheet and configuration grammars (no keyword tables).
#include "tesk_highlight/languages/languages.h"

namespace tesk::languages {

using namespace tesk::build;

namespace {

GrammarPtr make(const Identity& id, Rules rules, std::map<QString, Rules> repository = {}) {
  Grammar g = grammarOf(id);
  g.rules = std::move(rules);
  g.repository = std::move(repository);
  return keep(std::move(g));
}

// Style-sheet rules shared by css, less and scss; `extra` comes before the generic ones.
// `interpolates`: "#{" and "@{" open an interpolation, not a block.
Rules styleRules(const Rules& extra, bool interpolates = true) {
  Rules shared{blockComment(S("/*"), S("*/")), quoted({.quote = S("\""), .escape = S("\\")}),
               quoted({.quote = S("'"), .escape = S("\\")})};
  shared.insert(shared.end(), extra.begin(), extra.end());
  Rules values{
      token(S(R"(@[A-Za-z-]+)"), S("keyword")),
      token(S(R"(!important\b)"), S("keyword")),
      token(S(R"(url\((?!['"])[^)\n]*\))"), S("string")),
      token(S(R"(#[0-9a-f]{3,8}(?![\w-]))"), S("number")),
      token(S(R"((?<![\w-])[-+]?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?(?:%|[a-z]+)?(?![\w-]))"), S("number")),
      token(S(R"(--[\w-]+)"), S("variable")),
      // guarded on the left, so that a long word is tried once and not again from each of
      // its characters
      token(S(R"((?<![\w-])[A-Za-z-][\w-]*(?=\())"), S("function")),
  };
  shared.insert(shared.end(), values.begin(), values.end());
  const Rules tail{
      token(S(R"(::?[A-Za-z-][\w-]*)"), S("attribute")), token(S(R"(\.[A-Za-z_-][\w-]*)"), S("type")),
      token(S(R"(#[A-Za-z_-][\w-]*)"), S("type")),       token(S(R"(\[[^\][{}\n]*\])"), S("attribute")),
      token(S(R"([{}();,:>+~*=])"), S("punctuation")),
  };
  // A selector runs from the start of a line, or from after "{", "}" or ";", to a "{" on the
  // same line that opens no interpolation ("#{", "@{"); its plain words are element names.
  // The look for the "{" is made once per selector, not once per word, so a line of many
  // words costs no more than its length. It begins before the indentation, which it passes
  // itself: after a repeat of blanks the look would be made again from each of them.
  Rules selector{token(S(R"((?<![\w-])[a-z][\w-]*)"), S("tag"))};
  selector.insert(selector.end(), shared.begin(), shared.end());
  selector.insert(selector.end(), tail.begin(), tail.end());
  // Without interpolations the look is one run of units up to the "{" (it is made after every
  // ";" of a declaration block too).
  Rules r{region(
      interpolates ? S(R"((?<=^|[{};])(?=(?:[^{};\n#@]|[#@][^{};\n])*\{))") : S(R"((?<=^|[{};])(?=[^{};\n]*\{))"),
      S(R"((?=\{))"), QString(), selector)};
  r.insert(r.end(), shared.begin(), shared.end());
  r.push_back(token(S(R"((?<=[{;]|^)[ \t]*[A-Za-z-][\w-]*(?=[ \t]*:(?!:)))"), S("property")));
  r.insert(r.end(), tail.begin(), tail.end());
  return r;
}

// A start or end tag with its attributes.
RulePtr tagRegion(bool ignoreCaseNames) {
  Q_UNUSED(ignoreCaseNames);
  return region(
      {.begin = S(R"((</?)([A-Za-z][\w:.-]*))"),
       .end = S(R"(/?>)"),
       .endScope = S("punctuation"),
       .beginCaptures = {{1, S("punctuation")}, {2, S("tag")}},
       .rules = {token(S(R"([^\s"'<>/=]+)"), S("attribute")), token(S("="), S("operator")),
                 quoted({.quote = S("\""), .multiline = true}), quoted({.quote = S("'"), .multiline = true})}});
}

}  // namespace

const GrammarPtr& css() {
  static const GrammarPtr g = make({"css", "", "css", "", true, nullptr, "/*", "*/", "\"'"}, styleRules({}, false));
  return g;
}

const GrammarPtr& less() {
  static const GrammarPtr g =
      make({"less", "", "less", "", true, "//", "/*", "*/", "\"'"},
           styleRules({lineComment(S("//")), token(S(R"(@\{?[\w-]+\}?(?=\s*:))"), S("variable")),
                       token(S(R"(@@?[\w-]+(?!\s*[({]))"), S("variable"))}));
  return g;
}

const GrammarPtr& scss() {
  static const GrammarPtr g =
      make({"scss", "sass", "scss", "", true, "//", "/*", "*/", "\"'"},
           styleRules({lineComment(S("//")), token(S(R"(\$[\w-]+)"), S("variable")),
                       interpolation(S("#{"), S("}"), {include(S("$self"))}), token(S(R"(%[\w-]+)"), S("type"))}));
  return g;
}

const GrammarPtr& diff() {
  static const GrammarPtr g = [] {
    Grammar gr = grammarOf({"diff", "patch", "diff patch", "", false, nullptr, nullptr, nullptr, ""});
    gr.editing.brackets = QString();
    gr.rules = {
        token(S(R"(^(?:\+\+\+|---)[ \t].*$)"), S("meta")),
        token(S(R"(^@@.*?@@)"), S("meta")),
        token(S(R"(^(?:diff|index|similarity|rename|new file|deleted file|old mode|new mode)\b.*$)"), S("meta")),
        token(S(R"(^\+.*$)"), S("addition")),
        token(S(R"(^-.*$)"), S("deletion")),
        token(S(R"(^[<>].*$)"), S("keyword")),
        token(S(R"(^\\.*$)"), S("comment")),
    };
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& dockerfile() {
  static const GrammarPtr g = make(
      {"dockerfile", "docker containerfile", "dockerfile", "Dockerfile Containerfile", true, "#", nullptr, nullptr,
       "\"'"},
      {token(S(R"(^[ \t]*#.*$)"), S("comment")),
       token(
           S(R"(^[ \t]*(?![ \t])(?:from|run|cmd|label|maintainer|expose|env|add|copy|entrypoint|volume|user|workdir|arg|onbuild|stopsignal|healthcheck|shell)\b)"),
           S("keyword")),
       token(S(R"((?<=\s)as(?=\s))"), S("keyword")), quoted({.quote = S("\""), .escape = S("\\")}),
       quoted({.quote = S("'")}), token(S(R"(\$\{[^{}\n]*\}|\$[A-Za-z_]\w*)"), S("variable")),
       token(S(R"((?<=\s)--[\w-]+)"), S("attribute")), token(S(R"((?<![\w.-])\d+(?:\.\d+)*(?![\w.]))"), S("number")),
       token(S(R"(\\$)"), S("operator"))});
  return g;
}

namespace {

// A script or style element: its start tag, then the embedded code up to the end tag, which
// the element leaves to the tag rule after it. Read this way the code's start is found once
// per element, and not by a look back for the start tag from every ">" of the page.
RulePtr embeddingElement(const char* name, const char* endTag, const GrammarPtr& embed) {
  const QString end = S(endTag);
  return region({.begin = S(R"((?=<)") + S(name) + S(R"(\b))"),
                 .end = end,
                 .rules = {tagRegion(true), region({.begin = S(R"((?<=>))"), .end = end, .embed = embed})}});
}

}  // namespace

const GrammarPtr& html() {
  static const GrammarPtr g =
      make({"html", "htm xhtml vue svelte", "html htm xhtml vue svelte", "", true, nullptr, "<!--", "-->", "\"'"},
           {embeddingElement("script", R"((?=</[sS][cC][rR][iI][pP][tT]\s*>))", javascript()),
            embeddingElement("style", R"((?=</[sS][tT][yY][lL][eE]\s*>))", css()), blockComment(S("<!--"), S("-->")),
            token(S(R"(<!doctype[^>]*>)"), S("meta")), region(S(R"(<!\[CDATA\[)"), S(R"(\]\]>)"), S("string")),
            tagRegion(true), token(S(R"(&(?:[A-Za-z][A-Za-z0-9]*|#\d+|#x[0-9A-Fa-f]+);)"), S("string.escape"))});
  return g;
}

const GrammarPtr& xml() {
  static const GrammarPtr g = make(
      {"xml", "svg plist xsd xsl rss atom", "xml svg plist xsd xsl xslt rss", "", false, nullptr, "<!--", "-->", "\"'"},
      {blockComment(S("<!--"), S("-->")), region(S(R"(<\?)"), S(R"(\?>)"), S("meta")),
       token(S(R"(<!DOCTYPE[^>]*>|<!ENTITY[^>]*>)"), S("meta")),
       region(S(R"(<!\[CDATA\[)"), S(R"(\]\]>)"), S("string")), tagRegion(false),
       token(S(R"(&(?:[A-Za-z][A-Za-z0-9]*|#\d+|#x[0-9A-Fa-f]+);)"), S("string.escape"))});
  return g;
}

const GrammarPtr& ini() {
  static const GrammarPtr g =
      make({"ini", "properties conf cfg editorconfig gitconfig", "ini cfg conf properties editorconfig",
            ".editorconfig .gitconfig gradle.properties", false, ";", nullptr, nullptr, "\"'"},
           {token(S(R"(^[ \t]*[;#!].*$)"), S("comment")), token(S(R"(^[ \t]*\[[^\]\n]*\])"), S("type")),
            token(S(R"(^[ \t]*[^\s=:;#\[][^=:\n]*?(?=[ \t]*[=:]))"), S("property")),
            quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'")}),
            // tried after the sign, not at each of the letters the words begin with, which are
            // then passed with the rest of the text
            token(S(R"((?<=[=:])[ \t]*(true|false|yes|no|on|off)(?![\w.-]))"), QString(), {{1, S("literal")}}),
            token(S(R"((?<![\w.-])[-+]?\d+(?:\.\d+)?(?![\w.-]))"), S("number")),
            token(S(R"(\$\{[^{}\n]*\}|%\([^()\n]*\)s)"), S("variable")), token(S(R"([=:])"), S("operator"))});
  return g;
}

const GrammarPtr& json() {
  static const GrammarPtr g =
      make({"json", "jsonc", "json jsonc", "", false, nullptr, nullptr, nullptr, "\""},
           {lineComment(S("//")), blockComment(S("/*"), S("*/")),
            // A key or a value without escapes is one token, found in one match where its
            // region takes three; the regions take the others, in the same colours. A string
            // without escapes that is no key is a value: the key region is not looked for.
            token(S(R"~("[^"\\\n]*"(?=[ \t]*:))~"), S("property")), token(S(R"~("[^"\\\n]*")~"), S("string")),
            region({.begin = S(R"~("(?=(?:[^"\\\n]|\\.)*"[ \t]*:))~"),
                    .end = S(R"~("|$)~"),
                    .scope = S("property"),
                    .rules = {token(S(R"(\\(?:u[0-9a-fA-F]{4}|.))"), S("string.escape"))}}),
            quoted({.quote = S("\""), .rules = {token(S(R"(\\(?:u[0-9a-fA-F]{4}|.))"), S("string.escape"))}}),
            token(S(R"((?<![\w.])-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?(?![\w.]))"), S("number")),
            token(S(R"(\b(?:true|false|null)\b)"), S("literal")), token(S(R"([{}\[\],:])"), S("punctuation"))});
  return g;
}

const GrammarPtr& latex() {
  static const GrammarPtr g = [] {
    Grammar gr = grammarOf({"latex", "tex", "tex sty cls ltx bib", "", false, "%", nullptr, nullptr, ""});
    gr.rules = {
        token(S(R"((?<!\\)%.*$)"), S("comment")),
        region(S(R"(\\begin\{(?:verbatim|lstlisting|minted)\}(?:\{[^{}\n]*\})?)"),
               S(R"(\\end\{(?:verbatim|lstlisting|minted)\})"), S("code")),
        token(S(R"((\\(?:begin|end))(\{)([^{}\n]*)(\}))"), QString(), {{1, S("keyword")}, {3, S("type")}}),
        token(S(R"(\\(?:section|subsection|subsubsection|chapter|part|paragraph)\*?(?=\{))"), S("heading")),
        region(S(R"(\$\$|\\\[)"), S(R"(\$\$|\\\])"), S("string"), {token(S(R"(\\[A-Za-z@]+|\\.)"), S("function"))}),
        region(S(R"(\$|\\\()"), S(R"(\$|\\\))"), S("string"), {token(S(R"(\\[A-Za-z@]+|\\.)"), S("function"))}),
        token(S(R"(\\[A-Za-z@]+\*?)"), S("keyword")),
        token(S(R"(\\.)"), S("string.escape")),
        token(S(R"((?<![\w.])\d+(?:\.\d+)?(?:pt|em|ex|cm|mm|in|px|bp|sp)?(?!\w))"), S("number")),
        token(S(R"([{}\[\]])"), S("punctuation")),
        token(S(R"([&~^_])"), S("operator")),
    };
    gr.editing.quotes = QString();
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& makefile() {
  static const GrammarPtr g = make(
      {"makefile", "make mk mak", "mk mak", "Makefile GNUmakefile makefile", false, "#", nullptr, nullptr, "\"'"},
      {lineComment(S("#")),
       token(
           S(R"(^[ \t]*-?(?:include|sinclude|ifeq|ifneq|ifdef|ifndef|else|endif|define|endef|export|unexport|override|undefine|vpath)\b)"),
           S("keyword")),
       token(S(R"(^\.[A-Z_]+(?=[ \t]*:))"), S("keyword")),
       token(S(R"(^[ \t]*[A-Za-z_][\w.]*(?=[ \t]*(?:[:+?!]?=)))"), S("variable")),
       token(S(R"(^[^\s:#=][^:#=\n]*(?=:(?!=)))"), S("function")), quoted({.quote = S("\""), .escape = S("\\")}),
       quoted({.quote = S("'")}), region(S(R"(\$\()"), S(R"(\))"), S("variable"), {include(S("$self"))}),
       token(S(R"(\$\{[^{}\n]*\}|\$[@<^+?*%$])"), S("variable")), token(S(R"((?<![\w.-])\d+(?![\w.]))"), S("number")),
       token(S(R"([:+?!]?=|::?|\|)"), S("operator"))});
  return g;
}

const GrammarPtr& nginx() {
  static const GrammarPtr g =
      make({"nginx", "nginxconf", "", "nginx.conf", false, "#", nullptr, nullptr, "\"'"},
           {lineComment(S("#")),
            quoted({.quote = S("\""), .escape = S("\\"), .rules = {token(S(R"(\$\{?\w+\}?)"), S("variable"))}}),
            quoted({.quote = S("'"), .escape = S("\\")}), token(S(R"(\$\{?[A-Za-z_]\w*\}?)"), S("variable")),
            token(S(R"((?<=^|[{;])[ \t]*[A-Za-z_][\w.]*)"), S("keyword")),
            token(S(R"((?<=[ \t])~\*?[ \t]+\S+)"), S("regexp")),
            token(S(R"((?<![\w.$-])\d+(?:\.\d+)*[kKmMgGsdhwy]?(?![\w.]))"), S("number")),
            token(S(R"(\b(?:on|off)\b)"), S("literal")), token(S(R"([{};])"), S("punctuation"))});
  return g;
}

const GrammarPtr& plaintext() {
  static const GrammarPtr g = [] {
    Grammar gr = grammarOf({"plaintext", "text txt plain", "txt", "", false, nullptr, nullptr, nullptr, ""});
    gr.editing.brackets = QString();
    return keep(std::move(gr));
  }();
  return g;
}

namespace {
// A key, bare or quoted, dotted up to sixteen times, before its "=": the dotted parts nested as
// optional groups, which the fast matcher takes (a repeated group of them it does not), and a
// key is tried at every line and after every comma of an array.
QString tomlKey() {
  const QString part = QStringLiteral(R"((?:[A-Za-z0-9_-]+|"[^"\n]*"|'[^'\n]*'))");
  QString dotted;
  for (int i = 0; i < 16; ++i) dotted = QStringLiteral(R"((?:[ \t]*\.[ \t]*)") + part + dotted + QStringLiteral(")?");
  return QStringLiteral(R"((?:^|(?<=[{,]))[ \t]*(?![ \t]))") + part + dotted + QStringLiteral(R"((?=[ \t]*=))");
}
}  // namespace

const GrammarPtr& toml() {
  static const GrammarPtr g = make(
      {"toml", "", "toml", "Cargo.lock Pipfile poetry.lock", false, "#", nullptr, nullptr, "\"'"},
      {lineComment(S("#")), token(S(R"(^[ \t]*\[\[?[^\]\n]*\]\]?)"), S("type")), token(tomlKey(), S("property")),
       quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true, .noTrailingQuote = true}),
       quoted({.quote = S("'''"), .multiline = true, .noTrailingQuote = true}),
       quoted({.quote = S("\""), .escape = S("\\")}), quoted({.quote = S("'")}),
       token(
           S(R"(\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}:\d{2}(?:\.\d+)?(?:Z|[+-]\d{2}:\d{2})?)?|\d{2}:\d{2}:\d{2}(?:\.\d+)?)"),
           S("number")),
       token(S(R"((?<![\w.])(?:true|false)(?![\w.]))"), S("literal")),
       token(S(R"((?<![\w.])[+-]?(?:inf|nan)(?![\w.]))"), S("number")),
       numbers({.hex = true, .binary = true, .octal = true, .separator = S("_")}),
       token(S(R"([=\[\]{},.])"), S("punctuation"))});
  return g;
}

namespace {
const char* kYamlScalarStart = R"((?<=^[ \t]*|[\[{,][ \t]*|[-?:][ \t]+|(?:^|[ \t])[!&][^\s]*[ \t]+))";
}  // namespace

const GrammarPtr& yaml() {
  static const GrammarPtr g = make(
      {"yaml", "yml", "yaml yml", "", false, "#", nullptr, nullptr, "\"'"},
      {token(S(R"((?<=^|\s)#.*$)"), S("comment")), token(S(R"(^(?:---|\.\.\.)(?=\s|$))"), S("meta")),
       token(S(R"(^%[A-Z]+.*$)"), S("meta")),
       // A block scalar ("run: |") holds the lines indented deeper than the line of its
       // indicator: the look-behind takes that line's indentation, the look-ahead the deeper
       // one of the first line of content, and the first line indented less than that ends
       // it, so that a sibling key after it ("  - name: b") is a key again. An indicator with
       // no deeper line after it opens nothing (a "|" at the end of a plain value).
       region(
           {.begin = S(
                R"(([|>])[-+]?\d?[ \t]*(?:#.*)?$(?<=^([ \t]*)[^ \t\n][^\n]*)(?=(?:\r?\n[ \t]*(?=\r?\n))*\r?\n(\2[ \t]+)\S))"),
            .end = S(R"(^(?=[ \t]*\S)(?!\3))"),
            .scope = S("string"),
            .beginScope = S("operator"),
            .endRefsBegin = true}),
       // A key after the indentation and up to two sequence dashes. Anchored at the line
       // start, it is tried once per line.
       token(
           S(R"(^[ \t]*(?![ \t])(?:(-)[ \t]+)?(?:(-)[ \t]+)?([^\s#'"\[\]{},:&*!|>-][^\n#:]*?|"[^"\n]*"|'[^'\n]*')(?=[ \t]*:(?:[ \t]|$)))"),
           QString(), {{1, S("punctuation")}, {2, S("punctuation")}, {3, S("property")}}),
       // A quote opens a quoted scalar only where a scalar begins: at the start of a line,
       // after an indicator ("key: ", "- ", "? ") or a flow bracket or comma, or after a tag
       // or an anchor. Inside a plain value it is an ordinary character ("the driller's log",
       // a 9 5/8" casing) and must not open a string that runs on to the next quote.
       quoted({.quote = S("\""), .prefix = S(kYamlScalarStart), .escape = S("\\"), .multiline = true}),
       quoted({.quote = S("'"), .prefix = S(kYamlScalarStart), .doubled = true, .multiline = true}),
       token(S(R"([&*][\w.-]+)"), S("variable")), token(S(R"(!!?[\w/.-]*)"), S("type")),
       token(S(R"((?<=(?:[:\-,\[]|^)[ \t]*)(?:true|false|yes|no|on|off|null|~)(?=[ \t]*(?:$|#|,|\]|\})))"),
             S("literal")),
       token(
           S(R"((?<=(?:[:\-,\[]|^)[ \t]*)[-+]?(?:0x[0-9a-fA-F]+|0o[0-7]+|\d[\d_]*(?:\.\d*)?(?:[eE][-+]?\d+)?|\.inf|\.nan)(?=[ \t]*(?:$|#|,|\]|\})))"),
           S("number")),
       token(S(R"(^[ \t]*-(?=[ \t]|$))"), S("punctuation")), token(S(R"([\[\]{},:])"), S("punctuation"))});
  return g;
}

}  // namespace tesk::languages
