#pragma once

// The built-in starting points of the tallies home: BHA and casing layouts whose rows
// already carry the item types from the bottom up, and combined strings of empty or
// nearly empty parts. Titles come from the message catalogue.

#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_sheet.h"
#include "l10n/catalogue_text.h"

#include <QList>
#include <QString>
#include <functional>

struct TallyTemplate {
  using Title = l10n::Text;

  TallyKind kind = TallyKind::bha;
  Title title = nullptr;
  QList<ItemType> types;                                      // bottom first; empty for string templates
  std::function<StringBuild(const AppLocalizations&)> build;  // string templates only

  QString titleIn(const AppLocalizations& strings) const { return title(strings); }
  // A new tally of the template's rows (BHA and casing templates).
  TallySheet sheet(const AppLocalizations& strings) const;
};

class TallyTemplates {
 public:
  static const QList<TallyTemplate>& bha();
  static const QList<TallyTemplate>& casing();
  static const QList<TallyTemplate>& strings();
  // A new part of a string template.
  static BuildSegment part(TallyKind kind, const QString& title, bool fill = false, bool liner = false,
                           const QList<ItemType>& types = {});
};
