// Every built-in grammar highlights adversarial texts within the scan's step budget, so no
// part of them is left uncoloured by a cut-off. A pattern that re-scans a long word from each
// of its characters, or a line from each of its words, spends the budget long before the end.
#include "helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tesk;

namespace {

constexpr int kLength = 64 * 1024;

QString repeated(const QString& piece, int length) {
  QString text;
  text.reserve(length + piece.size());
  while (text.size() < length) text += piece;
  text.truncate(length);
  return text;
}

// Ordinary text without quotes, comment marks or brackets, to run on after an opener.
const QString kFiller = QStringLiteral("word other 12 x\n");

struct Shape {
  std::string name;
  // the text for a grammar, or an empty text when the shape does not apply to it
  std::function<QString(const Grammar&)> text;
};

std::vector<Shape> shapes() {
  std::vector<Shape> all = {
      {"OneLongWord", [](const Grammar&) { return repeated(QStringLiteral("ab-c_d9"), kLength); }},
      {"WordsOf2000", [](const Grammar&) { return repeated(QString(1999, u'w') + u' ', kLength); }},
      {"Parentheses", [](const Grammar&) { return QString(kLength / 2, u'(') + QString(kLength / 2, u')'); }},
      {"MixedBrackets",
       [](const Grammar&) {
         return repeated(QStringLiteral("([{<"), kLength / 2) + repeated(QStringLiteral(">}])"), kLength / 2);
       }},
      {"UnterminatedStrings",
       [](const Grammar& g) {
         QString text;
         for (QChar q : g.editing.quotes) text += q + repeated(kFiller, kLength / 8);
         return text;
       }},
      {"OpenQuoteOnEveryLine",
       [](const Grammar& g) {
         QString text;
         for (QChar q : g.editing.quotes) text += repeated(q + kFiller, kLength / 8);
         return text;
       }},
      {"UnterminatedBlockComment",
       [](const Grammar& g) {
         return g.editing.blockComment ? g.editing.blockComment->first + repeated(kFiller, kLength) : QString();
       }},
      {"LineComments",
       [](const Grammar& g) {
         return g.editing.lineComment ? repeated(*g.editing.lineComment + kFiller, kLength) : QString();
       }},
  };
  // a long run of one operator character, for each of them
  const std::pair<char, const char*> characters[] = {
      {'!', "Bang"},       {'#', "Hash"},  {'$', "Dollar"},     {'%', "Percent"}, {'&', "Ampersand"}, {'*', "Star"},
      {'+', "Plus"},       {',', "Comma"}, {'-', "Minus"},      {'.', "Dot"},     {'/', "Slash"},     {':', "Colon"},
      {';', "Semicolon"},  {'<', "Less"},  {'=', "Equals"},     {'>', "Greater"}, {'?', "Question"},  {'@', "At"},
      {'\\', "Backslash"}, {'^', "Caret"}, {'_', "Underscore"}, {'|', "Bar"},     {'~', "Tilde"}};
  for (const auto& [c, name] : characters)
    all.push_back(
        {std::string("RunOf") + name, [c = c](const Grammar&) { return QString(kLength, QChar::fromLatin1(c)); }});
  // Openers nested without end, each a region whose inside may open the next: a region that
  // searched the rest of the text for its end at each level would do so once per opener.
  const struct {
    const char *name, *before, *piece;
  } openers[] = {
      {"RegexClassSlash", "x = ", "/[\\/"}, {"SubstituteBrace", "x = ", "s{"},
      {"BraceDollarIndex", "x = ", "{$a["}, {"HeredocBraceDollarIndex", "<?php\n$x = <<<EOT\n", "{$a["},
      {"BeginBrace", "x = ", "\\begin{"},   {"BracketBrace", "x = ", "[{"},
      {"DollarBrace", "x = ", "${"},        {"QuoteDollarBrace", "x = ", "\"${"},
      {"DollarParen", "x = ", "$("},
  };
  for (const auto& o : openers)
    all.push_back({std::string("Nested") + o.name, [before = o.before, piece = o.piece](const Grammar&) {
                     return QString::fromUtf8(before) + repeated(QString::fromUtf8(piece), kLength);
                   }});
  return all;
}

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class BudgetShape : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(BudgetShape, EveryGrammarStaysWithinTheStepBudget) {
  for (const GrammarPtr& g : builtinGrammars()) {
    const QString text = GetParam().text(*g);
    if (text.isEmpty()) continue;
    bool spent = true;
    const HighlightResult r = hl::scan(g, text, &spent);
    EXPECT_FALSE(spent) << g->name.toStdString();
    ASSERT_GT(r.count, 0);
    EXPECT_EQ(r.ends[size_t(r.count - 1)], text.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Adversarial, BudgetShape, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });
