#pragma once

// Whole formulas as dumps: each case is an input, the printed tree (the equation tag, when
// there is one, after " tag:") and the diagnostics in the order reported.

#include "tesk_latex/parse.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace tesk::latex::test {

struct DumpCase {
  const char* input;
  const char* tree;
  const char* diagnostics;
};

inline QString shown(const ParseResult& r) {
  QString s = r.root()->toString();
  if (r.tag()) s += QStringLiteral(" tag:") + r.tag()->toString();
  return s;
}

inline QString listed(const ParseResult& r) {
  QStringList lines;
  for (const Diagnostic& d : r.diagnostics()) lines << d.toString();
  return lines.join(QLatin1Char('\n'));
}

inline void expectAll(std::initializer_list<DumpCase> cases, const ParseOptions& options = ParseOptions()) {
  for (const DumpCase& c : cases) {
    const ParseResult r = parseLatex(QString::fromUtf8(c.input), options);
    EXPECT_EQ(shown(r).toStdString(), c.tree) << "input: " << c.input;
    EXPECT_EQ(listed(r).toStdString(), c.diagnostics) << "input: " << c.input;
  }
}

}  // namespace tesk::latex::test
