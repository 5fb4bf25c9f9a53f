#include "tesk_highlight/grammar.h"

namespace tesk {

namespace {

// A rule that refers to itself never drops to a count of zero: it is meant to live for the
// process. Listing it in a static says so to leak checkers as well. Like every cache of the
// highlighter (compiled grammars, expansions, the matchers' capture slots), the list is
// used from the UI thread only and takes no lock; a lock here alone would make nothing safe.
void keepForever(RulePtr rule) {
  static auto* kept = new std::vector<RulePtr>();
  kept->push_back(std::move(rule));
}

QString orNone(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }

std::shared_ptr<RegionRule> plainRegion(const QString& begin, const QString& end, const QString& scope, Rules rules) {
  auto r = std::make_shared<RegionRule>();
  r->begin = begin;
  r->end = end;
  r->scope = scope;
  r->rules = std::move(rules);
  return r;
}

std::shared_ptr<TokenRule> plainToken(const QString& pattern, const QString& scope) {
  auto t = std::make_shared<TokenRule>();
  t->pattern = pattern;
  t->scope = scope;
  return t;
}

// A region whose rules are `content` followed by the region itself, so that pairs nest.
// The self reference is a deliberate cycle: expansions live for the whole process.
std::shared_ptr<RegionRule> selfNesting(const QString& begin, const QString& end, const QString& scope,
                                        const Rules& content) {
  auto r = plainRegion(begin, end, scope, content);
  r->rules.push_back(r);
  keepForever(r);
  return r;
}

const std::pair<QString, QString> kPairs[] = {
    {QStringLiteral("("), QStringLiteral(")")},
    {QStringLiteral("["), QStringLiteral("]")},
    {QStringLiteral("{"), QStringLiteral("}")},
    {QStringLiteral("<"), QStringLiteral(">")},
};

}  // namespace

const Rules& BlockRule::expansion() const {
  if (!_expansion) _expansion = expand();
  return *_expansion;
}

QString EditingSyntax::toString() const {
  const QString block = blockComment ? QStringLiteral("(") + blockComment->first + QStringLiteral(", ") +
                                           blockComment->second + QStringLiteral(")")
                                     : QStringLiteral("null");
  return QStringLiteral("EditingSyntax(lineComment: ") + orNone(lineComment) + QStringLiteral(", blockComment: ") +
         block + QStringLiteral(", brackets: ") + brackets + QStringLiteral(", quotes: ") + quotes +
         QStringLiteral(")");
}

QString escapePattern(const QString& text) {
  static const QString special = QStringLiteral("\\^$.*+?()[]{}|/-");
  QString out;
  out.reserve(text.size() * 2);
  for (QChar c : text) {
    if (special.contains(c)) out += u'\\';
    out += c;
  }
  return out;
}

QString escapeClass(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (c == u'\\' || c == u']' || c == u'[' || c == u'^' || c == u'-') out += u'\\';
    out += c;
  }
  return out;
}

Rules LineComment::expand() const {
  return {plainToken(
      (spaceBefore ? QStringLiteral("(?<=^|\\s)") : QString()) + escapePattern(prefix) + QStringLiteral(".*$"), scope)};
}

Rules BlockComment::expand() const {
  const QString b = escapePattern(begin), e = escapePattern(end);
  if (!nested) return {plainRegion(b, e, scope, rules)};
  auto inner = selfNesting(b, e, QString(), rules);
  Rules outerRules = rules;
  outerRules.push_back(inner);
  return {plainRegion(b, e, scope, outerRules)};
}

Rules QuotedString::expand() const {
  const QString q = escapePattern(quote);
  QString end;
  if (doubled) end = q + QStringLiteral("(?!") + q + QStringLiteral(")");
  else if (noTrailingQuote) end = q + QStringLiteral("(?!") + escapePattern(quote.right(1)) + QStringLiteral(")");
  else end = q;
  if (!multiline) end += QStringLiteral("|$");
  const QString begin = (prefix ? *prefix : QString()) + q;
  // A string of one quote with nothing inside it to colour is one token, up to its closing
  // quote or, when it has none, to the end of its line (or of the text): the colours of the
  // region it stands for, without a region opened and closed for each string.
  if (!doubled && !noTrailingQuote && !escape && rules.empty() && quote.size() == 1) {
    const QString body = multiline
                             ? QStringLiteral("[^") + escapeClass(quote) + QStringLiteral("]*")
                             : QStringLiteral("[^") + escapeClass(quote) + QStringLiteral("\\n\\r\\u2028\\u2029]*");
    return {plainToken(begin + body + q + QStringLiteral("?"), scope)};
  }
  Rules inner;
  if (doubled) inner.push_back(plainToken(q + q, QStringLiteral("string.escape")));
  if (escape)
    inner.push_back(plainToken(escapePattern(*escape) + QStringLiteral("[\\s\\S]"), QStringLiteral("string.escape")));
  inner.insert(inner.end(), rules.begin(), rules.end());
  return {plainRegion(begin, end, scope, inner)};
}

Rules Numbers::expand() const {
  auto digits = [&](const QString& set) {
    if (!separator) return QStringLiteral("[") + set + QStringLiteral("]+");
    return QStringLiteral("[") + set + QStringLiteral("](?:[") + set + escapeClass(*separator) + QStringLiteral("]*[") +
           set + QStringLiteral("])?");
  };
  const QString d = digits(QStringLiteral("0-9"));
  const QString decimal = QStringLiteral("(?:") + d + QStringLiteral("(?:\\.") + d + QStringLiteral(")?|\\.") + d +
                          QStringLiteral(")(?:[eE][+-]?") + d + QStringLiteral(")?");
  QStringList forms;
  if (hex) forms << QStringLiteral("0[xX]") + digits(QStringLiteral("0-9a-fA-F"));
  if (binary) forms << QStringLiteral("0[bB]") + digits(QStringLiteral("01"));
  if (octal) forms << QStringLiteral("0[oO]") + digits(QStringLiteral("0-7"));
  forms << decimal;
  QString p = QStringLiteral("(?<![\\w$.])(?:") + forms.join(u'|') + QStringLiteral(")");
  if (!suffix.isEmpty()) p += QStringLiteral("(?:") + suffix + QStringLiteral(")");
  p += QStringLiteral("(?![\\w$])");
  return {plainToken(p, QStringLiteral("number"))};
}

Rules Operators::expand() const {
  return {plainToken(QStringLiteral("[") + escapeClass(characters) + QStringLiteral("]+"), QStringLiteral("operator"))};
}

Rules Preprocessor::expand() const {
  return {plainToken(QStringLiteral("^[ \\t]*") + escapePattern(mark) +
                         QStringLiteral("[ \\t]*[A-Za-z_]\\w*(?:[^\\n\\\\]|\\\\[\\s\\S])*"),
                     QStringLiteral("meta"))};
}

Rules Annotation::expand() const {
  return {plainToken(escapePattern(mark) + QStringLiteral("[A-Za-z_][\\w.]*"), QStringLiteral("meta"))};
}

Rules Interpolation::expand() const {
  Rules inner = rules;
  if (end == QStringLiteral("}")) {
    auto brace = plainRegion(QStringLiteral("\\{"), QStringLiteral("\\}"), QString(), {});
    inner.insert(inner.begin(), brace);
    brace->rules = inner;  // braces nest inside the interpolation and inside themselves
    keepForever(brace);
  }
  return {plainRegion(escapePattern(begin), escapePattern(end), QStringLiteral("interpolation"), inner)};
}

Rules QuoteLike::expand() const {
  Rules content{plainToken(QStringLiteral("\\\\[\\s\\S]"), QStringLiteral("string.escape"))};
  if (interpolate) content.push_back(build::include(QStringLiteral("interpolated")));
  const QString head = QStringLiteral("(?<![\\w$@%&>-])(?:") + operators + QStringLiteral(")");
  Rules out;
  for (const auto& [o, c] : kPairs) {
    const QString eo = escapePattern(o), ec = escapePattern(c);
    auto inner = selfNesting(eo, ec, QString(), content);
    out.push_back(plainRegion(head + QStringLiteral("\\s?") + eo, ec + suffix, scope, inner->rules));
  }
  for (const QString& d :
       {QStringLiteral("/"), QStringLiteral("|"), QStringLiteral("!"), QStringLiteral("#"), QStringLiteral(",")}) {
    out.push_back(plainRegion(head + escapePattern(d), escapePattern(d) + suffix, scope, content));
  }
  return out;
}

Rules PercentLiteral::expand() const {
  Rules content;
  if (interpolate) {
    content.push_back(plainToken(QStringLiteral("\\\\[\\s\\S]"), QStringLiteral("string.escape")));
    content.push_back(
        build::interpolation(QStringLiteral("#{"), QStringLiteral("}"), {build::include(QStringLiteral("$self"))}));
  } else {
    content.push_back(plainToken(QStringLiteral("\\\\[\\\\()\\[\\]{}<>|!/]"), QStringLiteral("string.escape")));
  }
  const QString head = QStringLiteral("(?<=^|[\\s(,=\\[{;|&!])%") + letters;
  Rules out;
  for (const auto& [o, c] : kPairs) {
    const QString eo = escapePattern(o), ec = escapePattern(c);
    auto inner = selfNesting(eo, ec, QString(), content);
    out.push_back(plainRegion(head + eo, ec + suffix, scope, inner->rules));
  }
  for (const QString& d : {QStringLiteral("|"), QStringLiteral("!"), QStringLiteral("/")}) {
    out.push_back(plainRegion(head + escapePattern(d), escapePattern(d) + suffix, scope, content));
  }
  return out;
}

Rules Sigils::expand() const {
  struct Kind {
    QString letters;
    bool interpolate;
    QString scope;
  };
  const Kind kinds[] = {
      {QStringLiteral("r"), true, QStringLiteral("regexp")},
      {QStringLiteral("R"), false, QStringLiteral("regexp")},
      {QStringLiteral("[a-qs-z]"), true, QStringLiteral("string")},
      {QStringLiteral("[A-QS-Z][A-Z]*"), false, QStringLiteral("string")},
  };
  const std::pair<QString, QString> delimiters[] = {
      {QStringLiteral("("), QStringLiteral(")")},   {QStringLiteral("["), QStringLiteral("]")},
      {QStringLiteral("{"), QStringLiteral("}")},   {QStringLiteral("<"), QStringLiteral(">")},
      {QStringLiteral("/"), QStringLiteral("/")},   {QStringLiteral("|"), QStringLiteral("|")},
      {QStringLiteral("\""), QStringLiteral("\"")}, {QStringLiteral("'"), QStringLiteral("'")},
  };
  Rules out;
  for (const Kind& k : kinds) {
    Rules content{plainToken(QStringLiteral("\\\\[\\s\\S]"), QStringLiteral("string.escape"))};
    if (k.interpolate)
      content.push_back(
          build::interpolation(QStringLiteral("#{"), QStringLiteral("}"), {build::include(QStringLiteral("$self"))}));
    for (const QString& q : {QStringLiteral("\"\"\""), QStringLiteral("'''")})
      out.push_back(
          plainRegion(QStringLiteral("~") + k.letters + q, q + QStringLiteral("[a-zA-Z]*"), k.scope, content));
    for (const auto& [o, c] : delimiters)
      out.push_back(plainRegion(QStringLiteral("~") + k.letters + escapePattern(o),
                                escapePattern(c) + QStringLiteral("[a-zA-Z]*"), k.scope, content));
  }
  return out;
}

namespace build {

TokenRulePtr tokenRule(const QString& pattern, const QString& scope, CaptureMap captures) {
  auto t = std::make_shared<TokenRule>();
  t->pattern = pattern;
  t->scope = scope;
  t->captures = std::move(captures);
  return t;
}

RulePtr token(const QString& pattern, const QString& scope, CaptureMap captures) {
  return tokenRule(pattern, scope, std::move(captures));
}

RulePtr region(RegionSpec s) {
  auto r = std::make_shared<RegionRule>();
  static_cast<RegionFields&>(*r) = std::move(s);
  return r;
}

RulePtr region(const QString& begin, const QString& end, const QString& scope, Rules rules) {
  return plainRegion(begin, end, scope, std::move(rules));
}

RulePtr include(const QString& name) {
  auto r = std::make_shared<IncludeRule>();
  r->name = name;
  return r;
}

RulePtr keywords(const QString& word, std::vector<std::pair<QString, QStringList>> table,
                 std::vector<TokenRulePtr> otherwise) {
  auto k = std::make_shared<KeywordRule>();
  k->word = word;
  k->keywords = std::move(table);
  k->otherwise = std::move(otherwise);
  return k;
}

RulePtr lineComment(const QString& prefix, const QString& scope, bool spaceBefore) {
  auto r = std::make_shared<LineComment>();
  r->prefix = prefix;
  r->scope = scope;
  r->spaceBefore = spaceBefore;
  return r;
}

RulePtr blockComment(const QString& begin, const QString& end, bool nested, const QString& scope, Rules rules) {
  auto r = std::make_shared<BlockComment>();
  r->begin = begin;
  r->end = end;
  r->nested = nested;
  r->scope = scope;
  r->rules = std::move(rules);
  return r;
}

RulePtr quoted(StringSpec s) {
  auto r = std::make_shared<QuotedString>();
  static_cast<StringFields&>(*r) = std::move(s);
  return r;
}

RulePtr numbers(NumberSpec s) {
  auto r = std::make_shared<Numbers>();
  static_cast<NumberFields&>(*r) = std::move(s);
  return r;
}

RulePtr operators(const QString& characters) {
  auto r = std::make_shared<Operators>();
  r->characters = characters;
  return r;
}

RulePtr preprocessor(const QString& mark) {
  auto r = std::make_shared<Preprocessor>();
  r->mark = mark;
  return r;
}

RulePtr annotation(const QString& mark) {
  auto r = std::make_shared<Annotation>();
  r->mark = mark;
  return r;
}

RulePtr interpolation(const QString& begin, const QString& end, Rules rules) {
  auto r = std::make_shared<Interpolation>();
  r->begin = begin;
  r->end = end;
  r->rules = std::move(rules);
  return r;
}

}  // namespace build

}  // namespace tesk
