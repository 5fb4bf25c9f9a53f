#include "tesk_highlight/registry.h"

namespace tesk {

LanguageRegistry::LanguageRegistry() {
  for (const GrammarPtr& g : builtinGrammars()) add(g);
}

void LanguageRegistry::add(const GrammarPtr& grammar, const QStringList& aliases) {
  _all.push_back(grammar);
  for (const QString& n : QStringList{grammar->name} + grammar->aliases + aliases) _byName.insert(n.toLower(), grammar);
  for (const QString& e : grammar->extensions) _byExtension.insert(e.toLower(), grammar);
  for (const QString& f : grammar->fileNames) _byFileName.insert(f.toLower(), grammar);
}

GrammarPtr LanguageRegistry::resolve(const QString& name) const { return _byName.value(name.toLower()); }
GrammarPtr LanguageRegistry::byExtension(const QString& e) const { return _byExtension.value(e.toLower()); }
GrammarPtr LanguageRegistry::byFileName(const QString& f) const { return _byFileName.value(f.toLower()); }

}  // namespace tesk
