#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesk {

struct Rule;
struct Grammar;
class CompiledGrammar;
using RulePtr = std::shared_ptr<const Rule>;
using Rules = std::vector<RulePtr>;
using GrammarPtr = std::shared_ptr<const Grammar>;
using CaptureMap = std::map<int, QString>;

enum class RuleKind { Token, Region, Keyword, Include, Block };

struct Rule {
  virtual ~Rule() = default;
  virtual RuleKind kind() const = 0;
};

// One pattern that colours what it matches. An empty scope leaves the match in the
// enclosing scope.
struct TokenRule : Rule {
  QString pattern;
  QString scope;
  CaptureMap captures;
  RuleKind kind() const override { return RuleKind::Token; }
};
using TokenRulePtr = std::shared_ptr<const TokenRule>;

// What a region is made of; the grammar tables write it with named fields (build::region).
struct RegionFields {
  QString begin{};
  QString end{};
  QString scope{};
  QString beginScope{};
  QString endScope{};
  CaptureMap beginCaptures{};
  CaptureMap endCaptures{};
  Rules rules{};
  GrammarPtr embed{};
  std::optional<int> embedGroup{};
  bool endRefsBegin = false;
};

// A begin pattern opens a nested state that lasts until its end pattern matches.
struct RegionRule : Rule, RegionFields {
  RuleKind kind() const override { return RuleKind::Region; }
};
using RegionRulePtr = std::shared_ptr<const RegionRule>;

// A word pattern and a keyword table; `otherwise` rules are tried at the word's start
// when the word is no keyword.
struct KeywordRule : Rule {
  std::vector<std::pair<QString, QStringList>> keywords;
  QString word;
  std::vector<TokenRulePtr> otherwise;
  RuleKind kind() const override { return RuleKind::Keyword; }
};

// "$self" or a key of the grammar's repository.
struct IncludeRule : Rule {
  QString name;
  RuleKind kind() const override { return RuleKind::Include; }
};

// Stands for a list of ordinary rules generated from a few parameters; the expansion is
// computed once per rule object.
struct BlockRule : Rule {
  RuleKind kind() const override { return RuleKind::Block; }
  virtual Rules expand() const = 0;
  const Rules& expansion() const;

 private:
  mutable std::optional<Rules> _expansion;
};

struct EditingSyntax {
  std::optional<QString> lineComment;
  std::optional<std::pair<QString, QString>> blockComment;
  QString brackets = QStringLiteral("()[]{}");
  QString quotes;
  bool operator==(const EditingSyntax&) const = default;
  QString toString() const;
};

struct Grammar {
  QString name;
  QStringList aliases;
  QStringList extensions;
  QStringList fileNames;
  Rules rules;
  std::map<QString, Rules> repository;
  bool ignoreCase = false;
  EditingSyntax editing;
  QString toString() const { return QStringLiteral("Grammar(") + name + QStringLiteral(")"); }

  // The compiled form, built on first use and kept with the grammar.
  mutable std::shared_ptr<CompiledGrammar> _compiled;
};

// A grammar that cannot be compiled. Raised by the compiler only.
class GrammarException : public std::exception {
 public:
  GrammarException(QString name, QString message)
      : _name(std::move(name)), _message(std::move(message)), _what(toString().toStdString()) {}
  const QString& name() const { return _name; }
  const QString& message() const { return _message; }
  QString toString() const { return QStringLiteral("GrammarException(") + _name + QStringLiteral("): ") + _message; }
  const char* what() const noexcept override { return _what.c_str(); }

 private:
  QString _name;
  QString _message;
  std::string _what;
};

// ---- block rules ----

struct LineComment : BlockRule {
  QString prefix;
  QString scope = QStringLiteral("comment");
  bool spaceBefore = false;
  Rules expand() const override;
};

struct BlockComment : BlockRule {
  QString begin;
  QString end;
  bool nested = false;
  QString scope = QStringLiteral("comment");
  Rules rules;
  Rules expand() const override;
};

// What a quoted string is made of; the grammar tables write it with named fields
// (build::quoted).
struct StringFields {
  QString quote{};
  std::optional<QString> prefix{};
  std::optional<QString> escape{};
  bool doubled = false;
  bool multiline = false;
  bool noTrailingQuote = false;
  Rules rules{};
  QString scope = QStringLiteral("string");
};

struct QuotedString : BlockRule, StringFields {
  Rules expand() const override;
};

// Which number forms a language has (build::numbers).
struct NumberFields {
  bool hex = false;
  bool binary = false;
  bool octal = false;
  std::optional<QString> separator{};
  QString suffix{};
};

struct Numbers : BlockRule, NumberFields {
  Rules expand() const override;
};

struct Operators : BlockRule {
  QString characters;
  Rules expand() const override;
};

struct Preprocessor : BlockRule {
  QString mark = QStringLiteral("#");
  Rules expand() const override;
};

struct Annotation : BlockRule {
  QString mark = QStringLiteral("@");
  Rules expand() const override;
};

struct Interpolation : BlockRule {
  QString begin;
  QString end;
  Rules rules;
  Rules expand() const override;
};

// Perl's quote-like operators (q, qq, qw, qx, qr, m).
struct QuoteLike : BlockRule {
  QString operators;
  QString scope;
  bool interpolate = false;
  QString suffix;
  Rules expand() const override;
};

// Ruby's percent literals.
struct PercentLiteral : BlockRule {
  QString letters;
  QString scope;
  bool interpolate = false;
  QString suffix;
  Rules expand() const override;
};

// Elixir's sigils.
struct Sigils : BlockRule {
  Rules expand() const override;
};

// Every character with a meaning in a pattern preceded by a backslash.
QString escapePattern(const QString& text);
// A backslash before each "\", "]", "[", "^" and "-", for use inside a class.
QString escapeClass(const QString& text);

// ---- concise builders for grammar tables ----
namespace build {

using RegionSpec = RegionFields;

RulePtr token(const QString& pattern, const QString& scope = {}, CaptureMap captures = {});
TokenRulePtr tokenRule(const QString& pattern, const QString& scope = {}, CaptureMap captures = {});
RulePtr region(RegionSpec spec);
RulePtr region(const QString& begin, const QString& end, const QString& scope, Rules rules = {});
RulePtr include(const QString& name);
RulePtr keywords(const QString& word, std::vector<std::pair<QString, QStringList>> table,
                 std::vector<TokenRulePtr> otherwise = {});
RulePtr lineComment(const QString& prefix, const QString& scope = QStringLiteral("comment"), bool spaceBefore = false);
RulePtr blockComment(const QString& begin, const QString& end, bool nested = false,
                     const QString& scope = QStringLiteral("comment"), Rules rules = {});
using StringSpec = StringFields;
RulePtr quoted(StringSpec spec);
using NumberSpec = NumberFields;
RulePtr numbers(NumberSpec spec);
RulePtr operators(const QString& characters);
RulePtr preprocessor(const QString& mark = QStringLiteral("#"));
RulePtr annotation(const QString& mark = QStringLiteral("@"));
RulePtr interpolation(const QString& begin, const QString& end, Rules rules);

}  // namespace build

}  // namespace tesk
