// The script grammars whose rule sets are fixed in full: perl, ruby, elixir, bash,
// markdown and python.
#include "tesk_highlight/languages/languages.h"

namespace tesk::languages {

using namespace tesk::build;

const GrammarPtr& perl() {
  // The lambda runs once, when the static is first initialised, and C++ makes concurrent first
  // callers wait for it. Later calls hand back the same object, so the returned reference stays
  // usable for as long as statics live. Each function below follows this pattern.
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("perl");
    gr.aliases = words("pl pm");
    gr.extensions = words("pl pm t psgi");
    gr.editing = editing("#", nullptr, nullptr, "\"'`");
    // The end pattern (?![\s\S]) matches only where no character follows, so an unclosed =pod
    // block, or all that comes after __END__, runs to the end of the text. A "/" counts as a
    // regexp only after an operator, bracket or word that expects a value: "split /,/" matches,
    // while in "$a / $b" the text before the slash fails the lookbehind. Names after "->" are
    // listed ahead of the keyword rule, because "$it->next" is a method call and not the keyword.
    gr.rules = {
        token(S(R"~(^#!.*$)~"), S("meta")),
        region(S(R"~(^=[a-zA-Z]\w*)~"), S(R"~(^=cut\b.*$|(?![\s\S]))~"), S("comment.doc")),
        region(S(R"~(^__(?:END|DATA)__$)~"), S(R"~((?![\s\S]))~"), S("comment")),
        include(S("heredocs")),
        include(S("variables")),
        lineComment(S("#")),
        include(S("quoteLike")),
        quoted({.quote = S("\""), .escape = S("\\"), .multiline = true, .rules = {include(S("interpolated"))}}),
        quoted({.quote = S("'"), .multiline = true, .rules = {token(S(R"~(\\[\\'])~"), S("string.escape"))}}),
        quoted({.quote = S("`"), .escape = S("\\"), .multiline = true, .rules = {include(S("interpolated"))}}),
        // A match may follow its "=~" on the next line.
        token(
            S(R"~((?<=(?:[=!]~|[(,;{]|\b(?:split|grep|if|unless|and|or|return))(?:[ \t]{0,3}|[ \t]*\n[ \t]*))/(?![\s*/=])(?:[^/\\\n]|\\.)+/[msixpodualngcer]*)~"),
            S("regexp")),
        numbers({.hex = true, .binary = true, .octal = true, .separator = S("_")}),
        token(S(R"~((?<=->)[A-Za-z_]\w*)~"), S("function")),
        keywords(
            S(R"~((?<!\w)[A-Za-z_]\w*)~"),
            {{S("keyword"), words("and catch class cmp default defer do else elsif eq field finally for foreach ge "
                                  "given goto gt if last le local lt method my ne next no not or our package redo "
                                  "require return state sub try unless until use when while xor BEGIN END INIT "
                                  "CHECK UNITCHECK")},
             {S("literal"), words("undef")},
             {S("variable.language"), words("__PACKAGE__ __FILE__ __LINE__ __SUB__ __CLASS__")},
             {S("function"), words("bless chdir chomp chop close defined delete die each eval exists exit grep "
                                   "index join keys lc length localtime map mkdir open pop print printf push ref "
                                   "reverse say scalar shift sort splice split sprintf substr time uc unlink "
                                   "unshift values wantarray warn")}},
            {tokenRule(S(R"~((?<=\bsub\s)[A-Za-z_]\w*)~"), S("function")),
             tokenRule(S(R"~([A-Za-z_]\w*(?=[ \t]*=>))~"), S("property")),
             tokenRule(S(R"~(_*[A-Z]\w*(?:::\w+)+|[A-Z]\w*(?=::))~"), S("type")),
             tokenRule(S(R"~([A-Za-z_$][\w$]*(?=[ \t]*\())~"), S("function"))}),
        operators(S(R"~(+-*/%=<>!&|^~?:.\)~")),
    };
    // The rules above reach this entry by name alone: include() is given no grammar, so it cannot
    // look anything up yet, and the entry may be filled in afterwards. The second pattern takes
    // just the two characters "$#" and leaves the "{" or "$" behind it to be matched in its own
    // right.
    gr.repository[S("variables")] = {
        token(S(R"~(\$#\{?[A-Za-z_][\w:]*\}?)~"), S("variable")),
        // the last index of an array named by an expression: $#{$self->{list}}, $#$ref
        token(S(R"~(\$#(?=[{$]))~"), S("variable")),
        token(S(R"~([$@%&]\{[A-Za-z_][\w:]*\})~"), S("variable")),
        token(S(R"~([$@%][A-Za-z_][\w]*(?:::\w+)*)~"), S("variable")),
        // $" (the list separator) too: its quote opens no string
        token(S(R"~(\$(?:[0-9]+|[_&`'"+!@/\\,;.0<>\[\]^]|\^\w))~"), S("variable")),
        token(S(R"~(@_|@ARGV|%ENV|%INC|@INC)~"), S("variable")),
    };
    // Narrower than "variables": no name here starts with "%" or "&", which Perl does not expand
    // inside strings. Subscripts are taken along with the name, so in "$user->{name}[0] ok" the
    // match covers $user, the arrow, {name} and [0], then stops at the blank. A subscript may not
    // contain braces or a newline, which keeps an unbalanced one from running on through the
    // string.
    gr.repository[S("interpolated")] = {
        token(S(R"~(\$#[A-Za-z_]\w*)~"), S("variable")),
        token(S(R"~([$@][A-Za-z_]\w*(?:->)?(?:\[[^\][{}\n]*\]|\{[^{}\n]*\})*)~"), S("variable")),
        token(S(R"~(\$\{[^{}\n]*\})~"), S("variable")),
    };
    // A quoted terminator may begin with blanks (<<"    ERR"); they belong to the end line.
    gr.repository[S("heredocs")] = {
        region({.begin = S(R"~((<<~?)'([ \t]*[A-Za-z_]\w*)'([^\n]*))~"),
                .end = S(R"~(^[ \t]*\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = {{1, S("operator")}, {2, S("meta")}},
                .rules = {token(S(R"~([^\n]+)~"), S("string"))},
                .endRefsBegin = true}),
        region({.begin = S(R"~((<<~?)"?((?:(?<=")[ \t]+)?[A-Za-z_]\w*)"?([^\n]*))~"),
                .end = S(R"~(^[ \t]*\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = {{1, S("operator")}, {2, S("meta")}},
                .rules = {token(S(R"~(\\[\s\S])~"), S("string.escape")), include(S("interpolated")),
                          token(S(R"~([^$@\\\n]+|[$@])~"), S("string"))},
                .endRefsBegin = true}),
    };
    // Builds a new rule object per call. The explicit RulePtr return type lets the results sit in
    // one list beside those of token().
    auto quoteLike = [](const char* ops, const char* scope, bool interpolate, const char* suffix) {
      auto q = std::make_shared<QuoteLike>();
      q->operators = S(ops);
      q->scope = S(scope);
      q->interpolate = interpolate;
      q->suffix = S(suffix);
      return RulePtr(q);
    };
    // In the first substitution pattern group 1 remembers the delimiter and \1 demands it twice
    // more. In s/a\/b/c/g the backslash can only be consumed together with the character after it,
    // so the escaped slash closes nothing and the pattern part is a\/b. The lookbehind keeps $s,
    // %y, ->s and words that end in s from starting a substitution. The brace form allows one
    // inner level, as in s{a{2}}{b}, and blanks or newlines between its two halves.
    gr.repository[S("quoteLike")] = {
        quoteLike("qq|qx", "string", true, ""),
        quoteLike("qw|q", "string", false, ""),
        quoteLike("qr|m", "regexp", true, "[msixpodualngc]*"),
        // A substitution's pattern and replacement may span lines (s/ ... /x, s{ ... }{ ... }e).
        token(
            S(R"~((?<![\w$@%&>-])(?:s|tr|y)([/|!#,])(?:[^\\]|\\[\s\S])*?\1(?:[^\\]|\\[\s\S])*?\1[msixpodualngcer]*)~"),
            S("regexp")),
        token(
            S(R"~((?<![\w$@%&>-])(?:s|tr|y)\{(?:[^{}\\]|\\[\s\S]|\{(?:[^{}\\]|\\[\s\S])*\})*\}\s*\{(?:[^{}\\]|\\[\s\S]|\{(?:[^{}\\]|\\[\s\S])*\})*\}[msixpodualngcer]*)~"),
            S("regexp")),
    };
    // gr is moved from here, so every rule and repository entry has to be in place before this
    // statement.
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& ruby() {
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("ruby");
    gr.aliases = words("rb jruby podfile gemfile");
    gr.extensions = words("rb rake gemspec podspec ru rbw thor");
    // These files carry Ruby code under a fixed name with no extension, so the extension list
    // above cannot cover them.
    gr.fileNames = words(
        "Gemfile Rakefile Podfile Fastfile Brewfile Appfile Matchfile Pluginfile Vagrantfile "
        "Guardfile Dangerfile Berksfile Capfile");
    gr.editing = editing("#", nullptr, nullptr, "\"'`");
    // Returns a new rule on each call, for use in strings, heredocs and regexps alike. Its content
    // refers to $self rather than to a short list, because the code inside #{ } can hold strings
    // that have their own #{ }.
    auto interp = [] { return interpolation(S("#{"), S("}"), {include(S("$self"))}); };
    // "/" opens a regexp only at a line start, after punctuation that expects a value, or after a
    // word such as "puts" if no blank follows: "puts /x/" does, "a / b" does not. Inside it a
    // bracketed class is consumed whole, so the slash in /[/]x/ does not end it. The unscoped
    // token after "." takes the name in "obj.class" before the keyword table is listed. A trailing
    // "?" or "!" belongs to a word unless "=" follows, so "x!=y" yields just x.
    gr.rules = {
        token(S(R"~(^#!.*$)~"), S("meta")),
        region(S(R"~(^=begin\b)~"), S(R"~(^=end\b.*$|(?![\s\S]))~"), S("comment")),
        region(S(R"~(^__END__$)~"), S(R"~((?![\s\S]))~"), S("comment")),
        include(S("heredocs")),
        lineComment(S("#")),
        token(S(R"~((?<=\bdef\s)(?:`|\[\]=?|[-+*/%<>=!~^&|]+@?))~"), S("function")),
        token(S(R"~((?<![\w)\]}])\?(?:\\(?:[MC]-)?[\s\S]|[^\s\\])(?!\w))~"), S("string")),
        include(S("strings")),
        token(S(R"~((?<![:\w]):"(?:[^"\\\n]|\\.)*")~"), S("literal.symbol")),
        token(S(R"~((?<![:\w]):[A-Za-z_]\w*[?!]?(?!:))~"), S("literal.symbol")),
        token(S(R"~((?<![:\w])[A-Za-z_]\w*[?!]?:(?=[ \t\n)]))~"), S("literal.symbol")),
        region(
            S(R"~((?<=(?:^|[(,=~!|&{\[;>])[ \t]*)/|(?<=\b(?:if|unless|when|and|or|not|return|puts)[ \t]+)/(?![ \t]))~"),
            S(R"~(/[imxounse]*)~"), S("regexp"),
            {token(S(R"~(\\[\s\S])~"), S("string.escape")), interp(), token(S(R"~(\[(?:[^\]\\\n]|\\.)*\])~"))}),
        token(S(R"~(@@?[A-Za-z_]\w*)~"), S("variable")),
        token(S(R"~(\$(?:[A-Za-z_]\w*|[0-9]+|[!@&`'+~=/\\,;.<>*$?:"_]))~"), S("variable")),
        numbers({.hex = true, .binary = true, .octal = true, .separator = S("_"), .suffix = S("[ri]{0,2}")}),
        token(S(R"~((?<=\.)[A-Za-z_]\w*[?!]?(?=[ \t]*\())~"), S("function")),
        token(S(R"~((?<=\.)[A-Za-z_]\w*[?!]?)~")),
        keywords(S(R"~((?<![\w@$])[A-Za-z_]\w*(?:[?!](?!=))?)~"),
                 {{S("keyword"), words("BEGIN END alias and begin break case class def defined? do else elsif end "
                                       "ensure for if in module next not or redo rescue retry return then undef unless "
                                       "until when while yield __method__ __FILE__ __LINE__ __dir__ __ENCODING__")},
                  {S("literal"), words("true false nil")},
                  {S("variable.language"), words("self super")},
                  {S("function"), words("attr_accessor attr_reader attr_writer block_given? catch extend format freeze "
                                        "gets include lambda loop module_function p pp prepend print private "
                                        "private_constant proc protected public puts raise rand require "
                                        "require_relative sleep sprintf throw")}},
                 {tokenRule(S(R"~((?<=\bdef\s)[A-Za-z_]\w*[?!=]?)~"), S("function")),
                  tokenRule(S(R"~(_*[A-Z][\w$]*)~"), S("type")),
                  tokenRule(S(R"~([A-Za-z_]\w*[?!]?(?=\())~"), S("function"))}),
        token(S(R"~(&(?=:[A-Za-z_]))~"), S("operator")),
        operators(S(R"~(+-*/%=<>!&|^~?:)~")),
    };
    // Shared by the three heredoc forms below, so each begin pattern must keep the "<<" opener in
    // group 1 and the terminator in group 2.
    const CaptureMap heads{{1, S("operator")}, {2, S("meta")}};
    // With endRefsBegin the \2 in an end pattern stands for the terminator caught by the begin
    // pattern: "<<~SQL" ends at a line holding only SQL, indented or not. Group 3 takes the rest
    // of the opening line, so the body starts on the next one. A single-quoted terminator gives a
    // body without interpolation. Plain "<<" is also the append operator, hence its extra
    // conditions: "list<<item" and "class <<self" open nothing, and its terminator must stand in
    // the first column.
    gr.repository[S("heredocs")] = {
        region({.begin = S(R"~((<<[~-]?)'([A-Za-z_]\w*)'([^\n]*))~"),
                .end = S(R"~(^[ \t]*\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = heads,
                .rules = {token(S(R"~([^\n]+)~"), S("string"))},
                .endRefsBegin = true}),
        region({.begin = S(R"~((<<[~-])"?([A-Za-z_]\w*)"?([^\n]*))~"),
                .end = S(R"~(^[ \t]*\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = heads,
                .rules = {include(S("heredocBody"))},
                .endRefsBegin = true}),
        region({.begin = S(R"~((?<=[\s(,=])(<<)(?!self\b)"?([A-Za-z_]\w*)"?([^\n]*))~"),
                .end = S(R"~(^\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = heads,
                .rules = {include(S("heredocBody"))},
                .endRefsBegin = true}),
    };
    // A run of text stops before every "#" so that "#{" can be tried there; the last alternative
    // takes a "#" that opens nothing, so it still gets the string scope.
    gr.repository[S("heredocBody")] = {
        token(S(R"~(\\[\s\S])~"), S("string.escape")),
        interp(),
        token(S(R"~([^#\\\n]+|#)~"), S("string")),
    };
    auto percent = [](const char* letters, const char* scope, bool interpolate, const char* suffix) {
      auto p = std::make_shared<PercentLiteral>();
      p->letters = S(letters);
      p->scope = S(scope);
      p->interpolate = interpolate;
      p->suffix = S(suffix);
      return RulePtr(p);
    };
    gr.repository[S("strings")] = {
        quoted({.quote = S("\""), .escape = S("\\"), .multiline = true, .rules = {interp()}}),
        quoted({.quote = S("'"), .multiline = true, .rules = {token(S(R"~(\\[\\'])~"), S("string.escape"))}}),
        quoted({.quote = S("`"), .escape = S("\\"), .multiline = true, .rules = {interp()}}),
        percent("[qwis]", "string", false, ""),
        percent("[QWIx]?", "string", true, ""),
        percent("r", "regexp", true, "[imxo]*"),
    };
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& elixir() {
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("elixir");
    gr.aliases = words("ex exs");
    gr.extensions = words("ex exs heex");
    // Listed by its full name because "lock" is not among the extensions above.
    gr.fileNames = words("mix.lock");
    gr.editing = editing("#", nullptr, nullptr, "\"'");
    // Returns a complete Rules list, ready to be the whole content of a quoted rule.
    auto interp = [] { return Rules{interpolation(S("#{"), S("}"), {include(S("$self"))})}; };
    // The triple quotes are listed before the single ones, since """ can also be read as an empty
    // string followed by an opening quote. Names after "." are matched only when they begin in
    // lower case or with "_": in "Foo.Bar.run(x)" run is a function, while Bar is left to the type
    // pattern of the keyword rule. The lookbehind on atoms rejects both colons of "x::y", the
    // first for the letter before it and the second for the colon.
    gr.rules = {
        token(S(R"~(^#!.*$)~"), S("meta")),
        lineComment(S("#")),
        quoted({.quote = S("\"\"\""), .escape = S("\\"), .multiline = true, .rules = interp()}),
        quoted({.quote = S("'''"), .escape = S("\\"), .multiline = true, .rules = interp()}),
        quoted({.quote = S("\""), .escape = S("\\"), .multiline = true, .rules = interp()}),
        quoted({.quote = S("'"), .escape = S("\\"), .multiline = true, .rules = interp()}),
        std::make_shared<Sigils>(),
        token(S(R"~((?<![:\w]):"(?:[^"\\\n]|\\.)*")~"), S("literal.symbol")),
        token(S(R"~((?<![:\w]):[A-Za-z_]\w*[?!]?)~"), S("literal.symbol")),
        token(S(R"~((?<![:\w])[A-Za-z_]\w*[?!]?:(?=[ \t\n]))~"), S("literal.symbol")),
        token(S(R"~((?<![\w?])\?(?:\\.|[^\s\\]))~"), S("string")),
        annotation(S("@")),
        numbers({.hex = true, .binary = true, .octal = true, .separator = S("_")}),
        token(S(R"~((?<=\.)[a-z_]\w*[?!]?(?=[ \t]*\())~"), S("function")),
        token(S(R"~((?<=\.)[a-z_]\w*[?!]?)~")),
        keywords(S(R"~((?<![\w@:])[A-Za-z_]\w*(?:[?!](?!=))?)~"),
                 {{S("keyword"), words("after alias and case catch cond def defdelegate defexception defguard "
                                       "defguardp defimpl defmacro defmacrop defmodule defoverridable defp "
                                       "defprotocol defstruct do else end fn for if import in not or quote raise "
                                       "receive require rescue reraise throw try unless unquote unquote_splicing use "
                                       "when with")},
                  {S("literal"), words("true false nil")},
                  {S("variable.language"), words("__MODULE__ __ENV__ __CALLER__ __DIR__ __STACKTRACE__")}},
                 {tokenRule(S(R"~((?<=\bdef[pm]?\s|\bdefmacrop?\s)[a-z_]\w*[?!]?)~"), S("function")),
                  tokenRule(S(R"~(_*[A-Z][\w$]*)~"), S("type")),
                  tokenRule(S(R"~([a-z_]\w*[?!]?(?=[ \t]*\())~"), S("function"))}),
        token(S(R"~(\.\.(?://)?)~"), S("operator")),
        operators(S(R"~(+-*/=<>!&|^~\%)~")),
    };
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& bash() {
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("bash");
    gr.aliases = words("sh shell zsh console");
    gr.extensions = words("sh bash zsh");
    gr.editing = editing("#", nullptr, nullptr, "\"'`");
    // "#" starts a comment only at a line start or after a blank or separator, so "a#b" and "$#"
    // stay intact. The unscoped backslash pair consumes an escaped quote before it can open a
    // string. Assignments are recognised by the "=" or "+=" that follows, but not by "==". Command
    // words include hyphens and may not follow "/", "." or "-", so neither "for-each" nor
    // "/usr/bin/test" yields a keyword or builtin.
    gr.rules = {
        token(S(R"~(^#!.*$)~"), S("meta")),
        token(S(R"~((?<=^|[\s;|&(])#.*$)~"), S("comment")),
        include(S("heredocs")),
        token(S(R"~(\\[\s\S])~")),
        include(S("strings")),
        include(S("variables")),
        token(S(R"~((?<=^|[\s;|&(])[A-Za-z_]\w*(?=\+?=(?!=)))~"), S("variable")),
        token(S(R"~((?<=^|[\s;|&(])--?[A-Za-z][\w-]*)~"), S("attribute")),
        token(S(R"~((?<![\w.-])\d+(?![\w.]))~"), S("number")),
        keywords(S(R"~((?<![\w$/.-])[A-Za-z_][\w-]*)~"),
                 {{S("keyword"), words("case coproc do done elif else esac fi for function if in select then time "
                                       "until while")},
                  {S("function"), words("alias bg break builtin cd command continue declare echo eval exec exit "
                                        "export fg getopts hash jobs kill let local printf pwd read readonly return "
                                        "set shift source test trap type typeset ulimit umask unalias unset wait")},
                  {S("literal"), words("true false")}},
                 {tokenRule(S(R"~([A-Za-z_][\w-]*(?=[ \t]*\([ \t]*\)))~"), S("function"))}),
        token(S(R"~(&&|\|\||;;|[|&;]|[<>]{1,2}&?)~"), S("operator")),
    };
    // The here-string "<<<word" matches neither form: from its first "<" a third "<" stands where
    // the word should be, and from its second the lookbehind fails. The quoted form needs group 2
    // to pair the quotes, which moves its terminator to group 3; end pattern and captures must
    // follow that numbering. Quoting the word also turns expansion off, so that body is all plain
    // string.
    gr.repository[S("heredocs")] = {
        region({.begin = S(R"~((?<!<)(<<-?)[ \t]*(['"])([A-Za-z_][\w-]*)\2([^\n]*))~"),
                .end = S(R"~(^\t*\3$)~"),
                .endScope = S("meta"),
                .beginCaptures = {{1, S("operator")}, {3, S("meta")}},
                .rules = {token(S(R"~([^\n]+)~"), S("string"))},
                .endRefsBegin = true}),
        region({.begin = S(R"~((?<!<)(<<-?)[ \t]*\\?([A-Za-z_][\w-]*)([^\n]*))~"),
                .end = S(R"~(^\t*\2$)~"),
                .endScope = S("meta"),
                .beginCaptures = {{1, S("operator")}, {2, S("meta")}},
                .rules = {token(S(R"~([^$`\\\n]+)~"), S("string")), token(S(R"~(\\[$`\\\n])~"), S("string.escape")),
                          include(S("variables"))},
                .endRefsBegin = true}),
    };
    // A backquoted command runs inside double quotes too, and its own quotes pair up inside
    // it ("`dirname "$0"`").
    const RulePtr backquoted = region(S("`"), S("`"), S("interpolation"), {include(S("$self"))});
    // A plain single-quoted string has no inner rules because the shell knows no escape there:
    // 'a\' is complete at its second quote. The $'...' form does have escapes, so \' does not
    // close it. The same backquoted rule object serves inside double quotes and on its own.
    gr.repository[S("strings")] = {
        region(S(R"~(\$')~"), S("'"), S("string"), {token(S(R"~(\\.)~"), S("string.escape"))}),
        region(S("'"), S("'"), S("string")),
        region(S("\""), S("\""), S("string"),
               {token(S(R"~(\\[\\"$`\n])~"), S("string.escape")), include(S("variables")), backquoted}),
        backquoted,
    };
    // "$((" is listed before "$(", which would match the same text and take arithmetic for a
    // command. A positional parameter without braces is one digit, as in the shell: $10 is $1
    // followed by a literal 0.
    gr.repository[S("variables")] = {
        region(S(R"~(\$\(\()~"), S(R"~(\)\))~"), S("interpolation"), {include(S("$self"))}),
        region(S(R"~(\$\()~"), S(R"~(\))~"), S("interpolation"), {include(S("parens")), include(S("$self"))}),
        // Quotes, escapes and expansions nest inside a parameter expansion
        // (${1%"${1##*/}"}, ${a="${b}/x"}); its own "}" ends it only outside them.
        region(S(R"~(\$\{)~"), S(R"~(\})~"), S("variable"),
               {token(S(R"~(\\[\s\S])~")), include(S("strings")), include(S("variables"))}),
        token(S(R"~(\$(?:[A-Za-z_]\w*|[0-9@*#?$!-]))~"), S("variable")),
    };
    // Pairs up parentheses inside a command substitution. In $(x (y) z) the first ")" closes the
    // inner region and the second closes the substitution; without this entry the first would end
    // it early. It includes itself to handle any depth and has no scope of its own.
    gr.repository[S("parens")] = {
        region(S(R"~(\()~"), S(R"~(\))~"), QString(), {include(S("parens")), include(S("$self"))}),
    };
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& markdown() {
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("markdown");
    gr.aliases = words("md mkdown mkd");
    gr.extensions = words("md markdown mkd");
    // Markdown has no line comment, so the first argument is null and only the block pair is
    // given.
    gr.editing = editing(nullptr, "<!--", "-->", "`");
    // A closing fence repeats the opening run through \1 and may be longer, so a block opened with
    // four backticks can show a line of three. Group 2 holds the language word, such as "c++"
    // after the fence, and embedGroup points at it. A backtick after that word rules the fence
    // out, which leaves ```x``` on one line to the code span. Underlined headings come before the
    // "---" rule, as dashes below text make it a heading. The emphasis lookarounds leave
    // snake_case_name alone.
    gr.rules = {
        region({.begin = S(R"~(^[ \t]*(`{3,})[ \t]*([\w#+.-]*)[^`\n]*$)~"),
                .end = S(R"~(^[ \t]*\1`*[ \t]*$)~"),
                .beginScope = S("code"),
                .endScope = S("code"),
                .rules = {token(S(R"~([^\n]+)~"), S("code"))},
                .embedGroup = 2,
                .endRefsBegin = true}),
        region({.begin = S(R"~(^[ \t]*(~{3,})[ \t]*([\w#+.-]*)[^\n]*$)~"),
                .end = S(R"~(^[ \t]*\1~*[ \t]*$)~"),
                .beginScope = S("code"),
                .endScope = S("code"),
                .rules = {token(S(R"~([^\n]+)~"), S("code"))},
                .embedGroup = 2,
                .endRefsBegin = true}),
        blockComment(S("<!--"), S("-->")),
        token(S(R"~(^#{1,6}(?=[ \t]|$).*$)~"), S("heading")),
        token(S(R"~(^.+\n(?:=+|-+)[ \t]*$)~"), S("heading")),
        token(S(R"~(^[ \t]*(?:[-*_][ \t]*){3,}$)~"), S("meta")),
        token(S(R"~(^[ \t]*>.*$)~"), S("quote")),
        token(S(R"~(^[ \t]*(?:[-*+]|\d{1,9}[.)])(?=[ \t]))~"), S("punctuation")),
        token(S(R"~((`+)[^`\n](?:[^\n]|\n(?![ \t]*(?:\n|$)))*?\1(?!`))~"), S("code")),
        // the link text holds no bracket of its own but a pair ([a [b] c](u)), so a line of
        // opening brackets is not searched again for a "]" from each of them
        token(S(R"~(!?\[(?:[^\[\]\n]|\[[^\[\]\n]*\])*\](?:\([^)\n]*\)|\[[^\]\n]*\]))~"), S("link")),
        token(S(R"~(<(?:https?://|mailto:)[^>\s]+>)~"), S("link")),
        token(S(R"~(\*\*[^*\n]+\*\*|__[^_\n]+__)~"), S("strong")),
        token(S(R"~((?<![*\w])\*[^*\s](?:[^*\n]*[^*\s])?\*(?!\*)|(?<![_\w])_[^_\s](?:[^_\n]*[^_\s])?_(?![_\w]))~"),
              S("emphasis")),
        token(S(R"~(~~[^~\n]+~~)~"), S("deletion")),
        token(S(R"~(</?[A-Za-z][^>\n]*>)~"), S("tag")),
        token(S(R"~(\\[\\`*_{}\[\]()#+\-.!|~>])~"), S("string.escape")),
    };
    return keep(std::move(gr));
  }();
  return g;
}

const GrammarPtr& python() {
  static const GrammarPtr g = [] {
    Grammar gr;
    gr.name = S("python");
    gr.aliases = words("py py3 gyp");
    gr.extensions = words("py pyw pyi");
    gr.editing = editing("#", nullptr, nullptr, "\"'");
    // Comments stay outside "expression" because replacement fields in f-strings include that
    // entry. In f"{n:#x}" a comment rule would run from "#" to the end of the line, past the
    // closing brace and quote.
    gr.rules = {token(S(R"~(#.*$)~"), S("comment")), include(S("expression"))};
    // A decorator is recognised only as the first thing on its line, so the "@" in "a @ b" is left
    // to the operators. Names after "." are taken before the keyword table, first as calls and
    // then unscoped, so "m.type" is not shown as the builtin. Among the operators the longer
    // spellings come first, since the first alternative that fits wins: "**=" is one token.
    gr.repository[S("expression")] = {
        include(S("strings")),
        token(S(R"~((?<=^[ \t]*)@[A-Za-z_][\w.]*)~"), S("meta")),
        token(
            S(R"~((?<![\w.])(?:0[xX][\da-fA-F_]+|0[bB][01_]+|0[oO][0-7_]+|(?:\d[\d_]*(?:\.[\d_]*)?|\.\d[\d_]*)(?:[eE][+-]?\d[\d_]*)?[jJ]?)(?!\w))~"),
            S("number")),
        token(S(R"~((?<=\.)[A-Za-z_]\w*(?=[ \t]*(?:\r?\n[ \t]*)?\())~"), S("function")),
        token(S(R"~((?<=\.)[A-Za-z_]\w*)~")),
        keywords(S(R"~((?<!\w)[A-Za-z_]\w*)~"),
                 {{S("keyword"), words("and as assert async await break case class continue def del elif else except "
                                       "finally for from global if import in is lambda match nonlocal not or pass "
                                       "raise return try while with yield")},
                  {S("literal"), words("True False None NotImplemented Ellipsis")},
                  {S("variable.language"), words("self cls")},
                  {S("type.builtin"), words("bool bytearray bytes complex dict Exception float frozenset int list "
                                            "object range set str tuple type")}},
                 {tokenRule(S(R"~(_*[A-Z]\w*)~"), S("type")),
                  tokenRule(S(R"~([A-Za-z_]\w*(?=[ \t]*(?:\r?\n[ \t]*)?\())~"), S("function"))}),
        token(S(R"~(->|:=|\*\*=?|//=?|<<=?|>>=?|[-+*/%&|^~<>=!@]=?)~"), S("operator")),
    };
    Rules strings;
    // Pairs the pattern for a string prefix with the name of the repository entry that describes
    // the string's content.
    struct Prefix {
      const char* prefix;
      const char* content;
    };
    // The last prefix is optional and so covers unprefixed strings. The lookbehind stops it from
    // opening at the quote of f"x", where the preceding character is a letter; that string belongs
    // to the entry that starts at the f.
    const Prefix prefixes[] = {{R"~((?<!\w)(?:[fFtT][rR]|[rR][fFtT]))~", "rawFContent"},
                               {R"~((?<!\w)[fFtT])~", "fContent"},
                               {R"~((?<!\w)(?:[rR][bB]?|[bB][rR]))~", "rawEscape"},
                               {R"~((?<!\w)[bBuU]?)~", "escape"}};
    for (const Prefix& p : prefixes) {
      // Triple quotes come first for the same reason as in elixir. A single-quoted form also
      // closes at the end of the line, so an unfinished string does not colour the rest of the
      // file; a triple one may span lines.
      const std::pair<const char*, const char*> quotes[] = {
          {R"~(""")~", R"~(""")~"}, {"'''", "'''"}, {"\"", "\"|$"}, {"'", "'|$"}};
      for (const auto& [open, close] : quotes)
        strings.push_back(region(S(p.prefix) + S(open), S(close), S("string"), {include(S(p.content))}));
    }
    gr.repository[S("strings")] = strings;
    // A backslash in a raw string still keeps the next quote from closing it: r"\"" is one string.
    // The pair has no scope because both characters remain in the value.
    gr.repository[S("rawEscape")] = {token(S(R"~(\\[\s\S])~"))};
    // The specific forms precede the catch-all, so \x41 is one token of four characters, while \x4
    // falls back to \x alone. The catch-all also takes a backslash before a newline, which carries
    // a one-line string past its "$" end.
    gr.repository[S("escape")] = {
        token(S(R"~(\\(?:x[0-9A-Fa-f]{2}|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|N\{[^}]*\}|[0-7]{1,3}|[\s\S]))~"),
              S("string.escape"))};
    // Consumes a backslash only before another backslash or a quote. In rf"\{x}" the backslash is
    // literal and {x} is still a replacement field, which the broader pair in "rawEscape" would
    // break by swallowing the brace.
    gr.repository[S("rawFContent")] = {token(S(R"~(\\[\\'"])~")), include(S("fBody"))};
    gr.repository[S("fContent")] = {include(S("escape")), include(S("fBody"))};
    // Doubled braces are tried before a single one, so {{x}} is two escapes around plain text. A
    // conversion counts only right before ":" or "}", as in {x!r:>10}. The field leads back to
    // "expression" and from there to "strings", so f-strings nest; this cycle works because the
    // entries refer to each other by name.
    gr.repository[S("fBody")] = {
        token(S(R"~(\{\{|\}\})~"), S("string.escape")),
        region(S(R"~(\{)~"), S(R"~(\})~"), S("interpolation"),
               {include(S("fBraces")), token(S(R"~(![rsa](?=[:}]))~"), S("operator")), include(S("expression"))}),
    };
    // Pairs inner braces, so in {x:{w}} the first "}" closes {w} and the second closes the field.
    gr.repository[S("fBraces")] = {
        region(S(R"~(\{)~"), S(R"~(\})~"), QString(), {include(S("fBraces")), include(S("expression"))}),
    };
    return keep(std::move(gr));
  }();
  return g;
}

}  // namespace tesk::languages
