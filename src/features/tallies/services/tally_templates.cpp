#include "features/tallies/services/tally_templates.h"

#include "core/utils/iso_stamp.h"
#include "l10n/tally_checks_texts.h"
#include "l10n/tally_rows_texts.h"
#include "l10n/tally_strings_texts.h"

namespace {

using T = ItemType;

QList<StringItem> rowsOf(const QList<ItemType>& types) {
  QList<StringItem> rows;
  for (ItemType t : types) rows.append(StringItem::make(t));
  return rows;
}

TallyHeader headerTitled(const QString& title, bool dated) {
  TallyHeader h;
  h.title = title;
  if (dated) h.date = IsoStamp::now();
  h.safetyFactor = 15;
  return h;
}

TallyTemplate tallyTemplate(TallyKind kind, TallyTemplate::Title title, QList<ItemType> types) {
  TallyTemplate t;
  t.kind = kind;
  t.title = title;
  t.types = std::move(types);
  return t;
}

TallyTemplate stringTemplate(TallyTemplate::Title title, RunType run,
                             std::function<QList<BuildSegment>(const AppLocalizations&)> parts) {
  TallyTemplate t;
  t.kind = TallyKind::string;
  t.title = title;
  t.build = [title, run, parts](const AppLocalizations& s) {
    StringBuild b;
    b.header = headerTitled(title(s), true);
    b.runType = run;
    b.segments = parts(s);
    return b;
  };
  return t;
}

}  // namespace

TallySheet TallyTemplate::sheet(const AppLocalizations& strings) const {
  TallySheet s;
  s.kind = kind;
  s.header = headerTitled(titleIn(strings), true);
  s.items = rowsOf(types);
  s.standSize = kind == TallyKind::casing ? 1 : 3;
  return s;
}

BuildSegment TallyTemplates::part(TallyKind kind, const QString& title, bool fill, bool liner,
                                  const QList<ItemType>& types) {
  TallySheet s;
  s.kind = kind;
  s.header = headerTitled(title, false);
  s.items = rowsOf(types);
  s.standSize = kind == TallyKind::drillPipe ? 3 : 1;
  return BuildSegment::make(s, fill, liner);
}

const QList<TallyTemplate>& TallyTemplates::bha() {
  static const QList<TallyTemplate> list{
      tallyTemplate(TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplRotary>,
                    {T::bit, T::nearBitStab, T::drillCollar, T::stringStab, T::drillCollar, T::crossover, T::hwdp,
                     T::jar, T::hwdp}),
      tallyTemplate(
          TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplMotor>,
          {T::bit, T::motor, T::floatSub, T::stringStab, T::mwd, T::nmdc, T::crossover, T::hwdp, T::jar, T::hwdp}),
      tallyTemplate(TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplRss>,
                    {T::bit, T::rss, T::lwd, T::mwd, T::nmdc, T::filterSub, T::crossover, T::hwdp, T::jar, T::hwdp}),
      tallyTemplate(TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplPacked>,
                    {T::bit, T::nearBitStab, T::ponyCollar, T::stringStab, T::drillCollar, T::stringStab,
                     T::drillCollar, T::jar, T::drillCollar, T::crossover, T::hwdp}),
      tallyTemplate(
          TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplMilling>,
          {T::mill, T::washPipe, T::crossover, T::junkBasket, T::jar, T::accelerator, T::drillCollar, T::crossover}),
      tallyTemplate(TallyKind::bha, l10n::text<&TallyStringsTexts::tlyTplFishing>,
                    {T::overshot, T::crossover, T::jar, T::drillCollar, T::accelerator, T::crossover, T::hwdp}),
  };
  return list;
}

const QList<TallyTemplate>& TallyTemplates::casing() {
  static const QList<TallyTemplate> list{tallyTemplate(TallyKind::casing,
                                                       l10n::text<&TallyStringsTexts::tlyTplShoeTrack>,
                                                       {T::floatShoe, T::joint, T::joint, T::floatCollar, T::joint})};
  return list;
}

const QList<TallyTemplate>& TallyTemplates::strings() {
  using L = AppLocalizations;
  using K = TallyKind;
  static const QList<TallyTemplate> list{
      stringTemplate(l10n::text<&TallyStringsTexts::tlyRunDrillString>, RunType::drillString,
                     [](const L& s) {
                       return QList<BuildSegment>{part(K::bha, tallyChecksTexts(s).tlyKindBha()),
                                                  part(K::drillPipe, tallyChecksTexts(s).tlyKindDrillPipe(), true)};
                     }),
      stringTemplate(l10n::text<&TallyStringsTexts::tlyRunLiner>, RunType::linerRun,
                     [](const L& s) {
                       return QList<BuildSegment>{
                           part(K::casing, tallyChecksTexts(s).tlyPartShoeTrack(), false, true,
                                {T::floatShoe, T::joint, T::floatCollar, T::joint, T::landingCollar}),
                           part(K::casing, tallyStringsTexts(s).tlyPartLiner(), false, true),
                           part(K::bha, tallyStringsTexts(s).tlyPartHanger(), false, true, {T::linerHanger, T::packer}),
                           part(K::bha, tallyRowsTexts(s).tlyTypeRunningTool(), false, false, {T::runningTool}),
                           part(K::drillPipe, tallyStringsTexts(s).tlyPartLandingString(), true)};
                     }),
      stringTemplate(l10n::text<&TallyStringsTexts::tlyRunCasing>, RunType::casingRun,
                     [](const L& s) {
                       return QList<BuildSegment>{part(K::casing, tallyChecksTexts(s).tlyPartShoeTrack(), false, false,
                                                       {T::floatShoe, T::joint, T::floatCollar}),
                                                  part(K::casing, tallyChecksTexts(s).tlyKindCasing()),
                                                  part(K::casing, tallyRowsTexts(s).tlyTypeCasingHanger(), false, false,
                                                       {T::casingHanger, T::landingJoint})};
                     }),
  };
  return list;
}
