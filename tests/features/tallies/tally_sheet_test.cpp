/*
 * Pins the JSON form of a tally sheet and its rows, along with the row colour rules and the name
 * tables that this form rests on. Documents are compared by dump() or by their list of keys, so
 * key order and the way numbers are written are part of what must not change. Reading works on two
 * levels: a wrong JSON kind at a strict key throws TallyFormatError and fails the whole sheet,
 * while absent keys, unknown names and numbers that are not finite fall back to a default or to no
 * value. The kind of the sheet also steers the reading of its rows, because pipe tallies turn some
 * row types into joints.
 */
#include "core/utils/json.h"
#include "features/tallies/models/tally_columns.h"
#include "features/tallies/models/tally_json.h"
#include "features/tallies/models/tally_sheet.h"
#include "tally_fixtures.h"

#include <gtest/gtest.h>

using namespace tallytest;

namespace {

TEST(TallySheetJson, EmptyTallyWritesOnlyTheKeysAlwaysWritten) {
  TallySheet s = sheet(TallyKind::bha);
  s.header.date = IsoStamp::now();
  const Json j = s.toJson();
  // An empty item list is still written, while unset header fields and empty notes, files and
  // totals leave no key behind.
  EXPECT_EQ(keysOf(j), (QStringList{"version", "kind", "header", "items", "standSize"}));
  EXPECT_EQ(j["version"], 1);
  EXPECT_EQ(j["kind"], "bha");
  EXPECT_TRUE(j["items"].is_array() && j["items"].empty());
  EXPECT_EQ(keysOf(j["header"]), (QStringList{"date", "safetyFactor"}));
  EXPECT_EQ(j["header"]["safetyFactor"], 15.0);
}

TEST(TallySheetJson, StandSizeIsCutAndClampedAsRead) {
  struct Case {
    const char* text;
    int size;
  };
  // The size is cut to a whole number and held between 1 and 10, with 3 when the key is absent.
  // The values of 1e300 do not fit an int, so the limits have to be applied before the conversion,
  // which would otherwise be undefined.
  for (const Case& c : {Case{R"({"standSize":0})", 1}, Case{R"({"standSize":12})", 10}, Case{R"({"standSize":2.9})", 2},
                        Case{R"({})", 3}, Case{R"({"standSize":-1e300})", 1}, Case{R"({"standSize":1e300})", 10}})
    EXPECT_EQ(TallySheet::fromJson(parse(c.text)).standSize, c.size) << c.text;
}

TEST(TallySheetJson, FullDocumentRoundTripsWithItsKeyOrder) {
  // The keys stand in the order in which toJson writes them, and real numbers carry their .0. A
  // new field belongs at its written position here, or the comparison of the texts fails. Line
  // breaks and indents do not matter, since the text is parsed and dumped again first.
  const char* text = R"({"version":1,"kind":"casing","header":{"title":"9 5/8 run","well":"W-1","rig":"R5",
    "operator":"Op","field":"F","date":"2026-03-05T10:30:00.000","runNumber":"2","purpose":"P","holeSize":12.25,
    "depthIn":100.0,"depthOut":4000.0,"mudWeight":10.5,"inclination":30.0,"safetyFactor":20.0,"targetDepth":4000.0,
    "lengthBelow":0.0,"preparedBy":"A","checkedBy":"B","remarks":"R"},
    "spec":{"label":"9 5/8 47#","catalogueId":"","od":9.625,"id":8.681,"weight":47.0,"grade":"L80","connection":"BTC",
    "makeUpLoss":0.5,"capacity":0.0732,"displacement":0.0171},
    "items":[{"key":"a","type":"floatShoe","name":"Shoe","number":"S","length":1.5,"serial":"X1","status":"spare",
      "od":10.0,"id":8.5,"weight":50.0,"grade":"K55","bottom":{"end":"pin"},"top":{"thread":"BTC","end":"box"},
      "fishNeckOd":6.0,"fishNeckLength":1.0,"gaugeOd":12.0,"makeUpLoss":0.3,"sensorOffset":2.0,"centralizers":2,
      "vendor":"V","remarks":"r","custom":{"c1":"x"},"formulas":{"remarks":"={length@+0}*2"},
      "overrides":{"depth":"1200"},"files":[{"id":"f","name":"a.pdf","storedName":"k a.pdf","folder":"Kestrove/Tallies/Casing/Files",
      "mimeType":"application/pdf","size":10,"comment":"c","addedAt":"2026-03-05T10:30:00.000"}]}],
    "notes":[{"depth":530.0,"text":"TOL"}],"customColumns":[{"id":"c1","title":"Tag","formula":"=1","unit":"ft"}],
    "standSize":1,"dismissed":["missingLength:a:"],"layout":{"rowHeight":50.0,"rowColors":{"stripes":4294967295}},
    "files":[{"id":"g","name":"b.png","storedName":"k b.png","folder":"x","mimeType":"image/png","size":3,
      "addedAt":"2026-03-05T10:30:00.000"}],"totals":{"remarks":"=2*3"}})";
  const Json j = parse(text);
  const TallySheet s = TallySheet::fromJson(j);
  // Comparing dumps is stricter than comparing values: 100 and 100.0, or two keys in swapped
  // order, count as a difference.
  EXPECT_EQ(s.toJson().dump(), j.dump());
  EXPECT_EQ(TallySheet::fromJson(s.toJson()).toJson().dump(), j.dump());
}

TEST(TallySheetJson, SpecEmptinessAndCatalogueId) {
  TallySheet s = sheet(TallyKind::drillPipe);
  // A spec that holds nothing but a grade counts as empty and is not written, so the grade is gone
  // after a round trip.
  PipeSpec gradeOnly;
  gradeOnly.grade = "S135";
  s.spec = gradeOnly;
  EXPECT_FALSE(s.toJson().contains("spec"));
  EXPECT_FALSE(TallySheet::fromJson(s.toJson()).spec.has_value());

  PipeSpec fromCatalogue;
  fromCatalogue.label = "5 in 19.5";
  // A catalogueId set to a null string is still written, as an empty text, so the key survives
  // even though it holds nothing.
  fromCatalogue.catalogueId = QString();
  s.spec = fromCatalogue;
  EXPECT_EQ(s.toJson()["spec"].dump(), R"({"label":"5 in 19.5","catalogueId":""})");
}

TEST(TallySheetJson, LenientListsSkipWhatTheyCannotRead) {
  // Each list mixes good entries with broken ones. The list itself must have the right kind, but
  // an entry that cannot be used is skipped without failing the read.
  const TallySheet s = TallySheet::fromJson(parse(R"({
    "notes":[{"depth":" 530.5 ","text":"TOL"},{"text":"no depth"},{"depth":"Infinity"},{"depth":"deep"},7],
    "customColumns":[{"title":"no id"},{"id":7,"title":"seven"},"x"],
    "files":[{"name":""},{"name":"scan.pdf"},{"name":"a","size":-5}],
    "dismissed":["a",3,"a"],
    "totals":{"length":12,"item":"T"},
    "items":[{"key":"k","type":"joint"},5,"x"]})"));
  // Only the first note stays: its depth is a number in text form with blanks around it. The
  // others have no depth, an infinite one, a word, or are no object.
  ASSERT_EQ(s.notes.size(), 1);
  EXPECT_EQ(s.notes[0].depth, 530.5);
  ASSERT_EQ(s.customColumns.size(), 1);
  // A numeric id is turned into text, and the column without an id is dropped.
  EXPECT_EQ(s.customColumns[0].id, "7");
  // The file with the empty name is dropped. scan.pdf gets a fresh id, a general MIME type and its
  // own name as the stored name.
  ASSERT_EQ(s.files.size(), 2);
  EXPECT_EQ(s.files[0].mimeType, "application/octet-stream");
  EXPECT_EQ(s.files[0].storedName, "scan.pdf");
  EXPECT_FALSE(s.files[0].id.isEmpty());
  EXPECT_EQ(s.files[1].size, 0);  // a negative byte count is no size
  // The number 3 becomes text, and the repeated "a" is kept once.
  EXPECT_EQ(s.dismissed, (QStringList{"a", "3"}));
  EXPECT_EQ(s.totals.valueOr("length", {}), "12");
  EXPECT_EQ(s.items.size(), 1);
}

TEST(TallySheetJson, WrongKindsAtStrictKeysFailTheRead) {
  // Each text has one value of the wrong JSON kind, at the top level or inside a spec, row, file
  // or layout. One such value fails the whole sheet, so a damaged document is not half read and
  // then saved over.
  for (const char* text : {R"({"kind":5})",
                           R"({"header":[]})",
                           R"({"spec":"x"})",
                           R"({"totals":[]})",
                           R"({"items":{}})",
                           R"({"notes":"x"})",
                           R"({"customColumns":3})",
                           R"({"dismissed":{}})",
                           R"({"standSize":"3"})",
                           R"({"spec":{"catalogueId":5}})",
                           R"({"items":[{"key":5}]})",
                           R"({"items":[{"type":true}]})",
                           R"({"items":[{"status":1}]})",
                           R"({"items":[{"centralizers":"2"}]})",
                           R"({"items":[{"custom":[]}]})",
                           R"({"items":[{"formulas":"x"}]})",
                           R"({"items":[{"overrides":1}]})",
                           R"({"files":[{"name":"a","id":3}]})",
                           R"({"files":[{"name":"a","size":"3"}]})",
                           R"({"layout":{"rowColors":[]}})"})
    EXPECT_THROW(TallySheet::fromJson(parse(text)), TallyFormatError) << text;
  // Missing keys, nulls and unknown names never fail.
  EXPECT_NO_THROW(
      TallySheet::fromJson(parse(R"({"kind":"nope","header":null,"items":[{"type":"nope","status":"x"}]})")));
}

TEST(TallySheetJson, NumbersAreFiniteOrNone) {
  // Numbers may also come as text, with blanks around them, but infinite, NaN and overflowing ones
  // give no value. A decimal comma is refused here, although typed lengths accept it.
  const TallySheet s = TallySheet::fromJson(parse(R"({"header":{"mudWeight":"NaN","inclination":"-Infinity",
    "targetDepth":"1e999","holeSize":" 12.25 ","depthIn":"12,5","safetyFactor":"Infinity"},
    "items":[{"length":"Infinity"},{"length":"31.5"},{"length":"thirty"},{"length":true},{"centralizers":1e300},
             {"centralizers":-2.7}]})"));
  EXPECT_FALSE(s.header.mudWeight);
  EXPECT_FALSE(s.header.inclination);
  EXPECT_FALSE(s.header.targetDepth);
  EXPECT_EQ(s.header.holeSize, 12.25);
  EXPECT_FALSE(s.header.depthIn);
  // The safety factor falls back to 15 instead of becoming empty like the other header numbers.
  EXPECT_EQ(s.header.safetyFactor, 15);
  EXPECT_FALSE(s.items[0].length);
  EXPECT_EQ(s.items[1].length, 31.5);
  EXPECT_FALSE(s.items[2].length);
  EXPECT_FALSE(s.items[3].length);
  // A count beyond the int range is held at the largest int, and -2.7 is cut towards zero, giving
  // -2.
  EXPECT_EQ(s.items[4].centralizers, std::numeric_limits<int>::max());
  EXPECT_EQ(s.items[5].centralizers, -2);
}

TEST(TallySheetJson, RowColoursReadEntryByEntry) {
  const TallySheet s = TallySheet::fromJson(
      parse(R"({"layout":{"rowColors":{"stripes":4278190335,"zebra":1,"spares":"4278190335","rejected":1e300}}})"));
  // The unknown rule zebra and the colour given as text are skipped one by one, while stripes and
  // rejected stay. The huge number is not dropped, and only its presence is checked.
  EXPECT_EQ(s.layout.rowColors.size(), 2);
  // 4278190335 is 0xFF0000FF, above the signed 32-bit range, so colours need a wider type; the
  // same holds for the LL values further down.
  EXPECT_EQ(s.layout.rowColors.value(RowRule::stripes), 4278190335LL);
  EXPECT_TRUE(s.layout.rowColors.contains(RowRule::rejected));

  TallySheet only = sheet(TallyKind::bha);
  only.layout.rowColors.set(RowRule::stands, 0xFF00FF00);
  const Json j = only.toJson();
  EXPECT_EQ(j["layout"].dump(), R"({"rowColors":{"stands":4278255360}})");
  const TallySheet back = TallySheet::fromJson(j);
  EXPECT_EQ(back.layout.rowColors.value(RowRule::stands), 0xFF00FF00LL);
  // The qualified call goes past the virtual override and asks the base part alone, which sees
  // nothing changed. TallyLayout has to count its row colours as well, or a layout that differs
  // only in colours would pass for a default one.
  EXPECT_TRUE(static_cast<const SheetLayout&>(back.layout).SheetLayout::isDefault());
  EXPECT_FALSE(back.layout.isDefault());
}

TEST(TallyLayout, KeepsItsRowColoursThroughTheGridsCopy) {
  TallyLayout l;
  l.rowHeight = 60;
  l.rowColors.set(RowRule::rejected, 0xFFFF0000);
  // The copy is made through a base reference, as code that knows only SheetLayout would make it.
  // clone has to return a TallyLayout; a copy of the base part alone would keep the row height and
  // lose the colours.
  const SheetLayout& base = l;
  const std::unique_ptr<SheetLayout> copy = base.clone();
  const auto* tally = dynamic_cast<const TallyLayout*>(copy.get());
  ASSERT_NE(tally, nullptr);
  EXPECT_EQ(tally->rowColors.value(RowRule::rejected), 0xFFFF0000LL);
  EXPECT_EQ(copy->toJson().dump(), R"({"rowHeight":60.0,"rowColors":{"rejected":4294901760}})");
}

TEST(TallyLayout, RowColourRulesOverrideInOrder) {
  TallyLayout l;
  l.rowColors.set(RowRule::stripes, 1);
  l.rowColors.set(RowRule::rejected, 2);
  // Rejected wins over stripes on the same row. Without it, row 3 is striped and row 2 gets no
  // colour, because stripes fall on odd rows.
  EXPECT_EQ(rowColorOf(l, true, 3, true, false, std::nullopt), 2);
  EXPECT_EQ(rowColorOf(l, true, 3, false, false, std::nullopt), 1);
  EXPECT_EQ(rowColorOf(l, true, 2, false, false, std::nullopt), std::nullopt);

  TallyLayout alt;
  alt.rowColors.set(RowRule::alternateStands, 7);
  // The last argument is the stand number. Alternate colouring takes even stands, so 4 is coloured
  // and 3 is not.
  EXPECT_EQ(rowColorOf(alt, true, 2, false, false, 4), 7);
  EXPECT_EQ(rowColorOf(alt, true, 2, false, false, 3), std::nullopt);

  TallyLayout all;
  all.rowColors.set(RowRule::stands, 3);
  all.rowColors.set(RowRule::accessories, 4);
  all.rowColors.set(RowRule::spares, 5);
  // Later rules override earlier ones: a joint in stand 1 takes the stand colour, a row that is no
  // joint takes the accessory colour even inside a stand, and a spare takes the spare colour even
  // as an accessory.
  EXPECT_EQ(rowColorOf(all, true, 0, false, false, 1), 3);
  EXPECT_EQ(rowColorOf(all, false, 0, false, false, 1), 4);
  EXPECT_EQ(rowColorOf(all, false, 0, false, true, std::nullopt), 5);
}

TEST(TallySheet, RowTypesOfPipeTallies) {
  // In a pipe tally a custom row whose name is just a word for plain pipe counts as a joint. The
  // match ignores case and accepts short forms such as jts and JNT.
  for (const char* name : {"Casing joint", "csg jts", "Drill pipe", "DP", "Liner", "joints", "s", "drillpipe", "JNT"})
    EXPECT_EQ(TallySheet::rowType(TallyKind::casing, ItemType::custom, name), ItemType::joint) << name;
  // Names that say something else, such as a pup joint, stay custom even though they contain the
  // word joint, and so do blank names.
  for (const char* name : {"Pup joint", "", "  ", "crossover"})
    EXPECT_EQ(TallySheet::rowType(TallyKind::drillPipe, ItemType::custom, name), ItemType::custom) << name;
  // The kind decides: drill pipe is the ordinary joint of a drill pipe tally, but a tool of its
  // own in a BHA.
  EXPECT_EQ(TallySheet::rowType(TallyKind::drillPipe, ItemType::drillPipe), ItemType::joint);
  EXPECT_EQ(TallySheet::rowType(TallyKind::bha, ItemType::drillPipe), ItemType::drillPipe);
  EXPECT_EQ(TallySheet::rowType(TallyKind::bha, ItemType::custom, "jts"), ItemType::custom);

  // Reading a document applies the same rule, so older type names turn into joints on load while
  // the row keeps its key.
  const Json rows = parse(
      R"({"kind":"drillPipe","items":[{"key":"a","type":"drillPipe"},{"key":"b","type":"custom","name":"jts"}]})");
  const TallySheet dp = TallySheet::fromJson(rows);
  EXPECT_EQ(dp.items[0].type, ItemType::joint);
  EXPECT_EQ(dp.items[1].type, ItemType::joint);
  EXPECT_EQ(dp.items[1].key, "b");
  // Changing only the kind of the same rows shows that the conversion depends on the sheet and not
  // on the row.
  Json bhaRows = rows;
  bhaRows["kind"] = "bha";
  EXPECT_EQ(TallySheet::fromJson(bhaRows).items[0].type, ItemType::drillPipe);
}

TEST(TallySheet, HasData) {
  TallySheet s = sheet(TallyKind::bha);
  EXPECT_FALSE(s.hasData());
  // A title of one blank already counts as data, because hasData does not trim it.
  s.header.title = " ";
  EXPECT_TRUE(s.hasData());
  s.header.title.clear();
  s.items.append(joint(30));
  EXPECT_TRUE(s.hasData());
}

TEST(StringItemJson, NewRowsAndOmissions) {
  const StringItem r = StringItem::make();
  EXPECT_EQ(r.type, ItemType::joint);
  EXPECT_EQ(r.status, ItemStatus::inString);
  // 36 characters is a UUID with hyphens and without braces. A row built by the plain constructor
  // gets its own key too, so two fresh rows do not share one.
  EXPECT_EQ(r.key.size(), 36);
  EXPECT_NE(StringItem().key, StringItem().key);
  // The usual status, in string, is not written; a row read without a status gets it back. Any
  // other status, such as spare below, has to be written.
  EXPECT_EQ(keysOf(r.toJson()), (QStringList{"key", "type"}));
  EXPECT_EQ(r.toJson()["type"], "joint");

  StringItem spare = r;
  spare.status = ItemStatus::spare;
  EXPECT_EQ(spare.toJson()["status"], "spare");

  StringItem c = r;
  // A connection with a blank thread and no end holds nothing and is left out, while an end alone
  // is enough to keep one.
  c.top = Connection{"   ", std::nullopt};
  c.bottom = Connection{"", ThreadEnd::box};
  const Json j = c.toJson();
  EXPECT_FALSE(j.contains("top"));
  EXPECT_EQ(j["bottom"].dump(), R"({"end":"box"})");
  EXPECT_EQ(StringItem::fromJson(j).bottom, c.bottom);
  EXPECT_FALSE(Connection::fromJson(parse(R"({"thread":" "})")));
  // End names in JSON are matched with their case, so "PIN" gives no end, but the thread still
  // keeps the connection.
  EXPECT_FALSE(Connection::fromJson(parse(R"({"thread":"NC50","end":"PIN"})"))->end);
}

TEST(StringItemJson, ReadingRows) {
  // A row without a type is read as custom, although StringItem::make gives a joint. Numbers
  // become text in text fields, a null custom value becomes the word "null", and a key is
  // generated because none was given.
  const StringItem typeless = StringItem::fromJson(parse(R"({"number":12,"serial":7.5,"custom":{"a":null,"b":1}})"));
  EXPECT_EQ(typeless.type, ItemType::custom);
  EXPECT_EQ(typeless.number, "12");
  EXPECT_EQ(typeless.serial, "7.5");
  EXPECT_EQ(typeless.custom.valueOr("a", {}), "null");
  EXPECT_EQ(typeless.custom.valueOr("b", {}), "1");
  EXPECT_EQ(typeless.key.size(), 36);

  StringItem r = StringItem::make(ItemType::pup);
  r.length = 10;
  // The reference names no row key, so the copy can carry the formula over unchanged.
  r.formulas.set("length", "={od@+0}");
  const StringItem copy = r.withNewKey();
  EXPECT_NE(copy.key, r.key);
  // With the keys taken out, the two JSON forms must be equal; this way a field that withNewKey
  // failed to copy is caught as long as it is set here.
  Json a = copy.toJson(), b = r.toJson();
  a.erase("key");
  b.erase("key");
  EXPECT_EQ(a, b);
}

TEST(TallyVocabulary, NamesAndFlags) {
  EXPECT_EQ(allItemTypes().front(), ItemType::joint);
  EXPECT_EQ(allItemTypes().back(), ItemType::free);
  int keyDepths = 0, gauges = 0;
  for (ItemType t : allItemTypes()) {
    // Each type must be found again by its own name; two types sharing a name would fail for one
    // of them.
    EXPECT_EQ(itemTypeByName(nameOf(t)), t);
    // The flags add up as 0 or 1. A new item type that is a key depth or has a gauge changes these
    // totals, so they have to be updated along with it.
    keyDepths += isKeyDepth(t);
    gauges += hasGauge(t);
  }
  EXPECT_EQ(keyDepths, 18);
  EXPECT_EQ(gauges, 9);
  EXPECT_TRUE(isJar(ItemType::jar) && !isJar(ItemType::accelerator));
  EXPECT_TRUE(hasSensor(ItemType::mwd) && hasSensor(ItemType::lwd) && !hasSensor(ItemType::motor));
  EXPECT_EQ(groupOf(ItemType::drillPipe), ItemGroup::weight);
  // Names are matched with their case, and an unknown one falls back to custom instead of giving
  // no type.
  EXPECT_EQ(itemTypeByName("Joint"), ItemType::custom);

  // This lookup accepts aliases and ignores case, so a liner counts as casing and "combined" as a
  // string. It does not trim, which is why "dp " finds nothing, and null gives no kind instead of
  // an error.
  EXPECT_EQ(tallyKindFromAgentName(Json("DP")), TallyKind::drillPipe);
  EXPECT_EQ(tallyKindFromAgentName(Json("Liner")), TallyKind::casing);
  EXPECT_EQ(tallyKindFromAgentName(Json("combined")), TallyKind::string);
  EXPECT_FALSE(tallyKindFromAgentName(Json("dp ")));
  EXPECT_FALSE(tallyKindFromAgentName(Json(nullptr)));

  // number can be used as a column in formulas and cell edits, but it is not part of the
  // TallyColumn list.
  EXPECT_FALSE(tallyColumnByName("number"));
  EXPECT_EQ(tallyColumnByName("buoyedWeightTotal"), TallyColumn::buoyedWeightTotal);
  // The two groups are counted independently, so one column may be in both; a new computed or
  // numeric column has to raise the totals below.
  int computed = 0, numeric = 0;
  for (TallyColumn c : allTallyColumns()) {
    computed += isComputed(c);
    numeric += isNumeric(c);
  }
  EXPECT_EQ(computed, 10);
  EXPECT_EQ(numeric, 17);
}

}  // namespace
