#pragma once

#include <QString>

#include <vector>

// A short text per built-in grammar with the scope expected for some of its pieces.
struct GrammarSample {
  const char* grammar;
  const char* text;
  // (piece of the text, innermost scope it must carry in full; "" for no scope)
  std::vector<std::pair<const char*, const char*>> expect;
};

const std::vector<GrammarSample>& grammarSamples();
