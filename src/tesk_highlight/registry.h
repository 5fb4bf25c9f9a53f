#pragma once

#include "tesk_highlight/grammar.h"

#include <QHash>

namespace tesk {

// The grammars known by name, alias, extension and file name (all lower-cased).
class LanguageRegistry {
 public:
  // Holds the built-in grammars, added in alphabetical order of name.
  LanguageRegistry();
  struct Empty {};
  explicit LanguageRegistry(Empty) {}

  void add(const GrammarPtr& grammar, const QStringList& aliases = {});
  // By name or alias in any letter case; extensions and file names are not consulted.
  GrammarPtr resolve(const QString& name) const;
  GrammarPtr byExtension(const QString& extension) const;
  GrammarPtr byFileName(const QString& fileName) const;
  const std::vector<GrammarPtr>& all() const { return _all; }

 private:
  QHash<QString, GrammarPtr> _byName;
  QHash<QString, GrammarPtr> _byExtension;
  QHash<QString, GrammarPtr> _byFileName;
  std::vector<GrammarPtr> _all;
};

// The built-in grammars in alphabetical order of name.
const std::vector<GrammarPtr>& builtinGrammars();

}  // namespace tesk
