#include "agent/bridge/tubular_lookup.h"
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <random>

namespace {
TubularRow row(const char* type, const char* size, std::optional<double> weight = {}, const char* grade = "",
               std::optional<double> cap = {}, std::optional<double> disp = {}) {
  TubularRow r;
  r.type = type;
  r.size = size;
  r.nominalWeight = weight;
  r.grade = grade;
  r.fluidCapacity = cap;
  r.fluidDisplacement = disp;
  return r;
}
}  // namespace

TEST(TubularLookup, ReadsSizesAsInches) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"5-1/2\"", 5.5},
      {"5 1/2 in", 5.5},
      {"5.5 inches", 5.5},
      {"3/4", 0.75},
      {"9 5/8\"", 9.625},
      {"5-1/2 DP", 5.5},
      {"5", 5.0},
      {"", std::nullopt},
      {"DP 5", std::nullopt},
      {"12 1/0", std::nullopt},
      {"1/0", std::nullopt},
      {"13 3/8 inch", 13.375},
      {"  6 5/8 ", 6.625},
      {"4.276 in.", 4.276},
      {"99999999999999999999999 1/2", 1e23 + 0.5},  // digits past 64 bits stay a double
  };
  for (const Case& c : cases) {
    const auto got = TubularLookup::inches(QString::fromUtf8(c.text));
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-9 * std::max(1.0, *c.want)) << c.text;
    }
  }
  std::mt19937 random(3);
  for (int i = 0; i < 5000; ++i) {
    QString t;
    for (int k = random() % 12; k > 0; --k) t += QChar(static_cast<char16_t>(" 0123456789/-.\"inche"[random() % 20]));
    const auto v = TubularLookup::inches(t);
    if (v) {
      EXPECT_TRUE(std::isfinite(*v)) << t.toStdString();
    }
  }
}

TEST(TubularLookup, SearchesBySizeTypeGradeAndWeight) {
  const QList<TubularRow> rows = {
      row("Drill Pipe", "5", 19.5, "S-135", 0.01776, 0.00652),
      row("Drill Pipe", "5.000", 25.6, "G105"),
      row("Drill Pipe", "4.99", {}, "S135 XT"),
      row("Drill Pipe", "5-1/2"),
      row("Drill Pipe", "4.98"),
      row("Drill Collar", "5"),
      row("HWDP", "5", 49.3),
      row("Drill Pipe", "5.01"),
      row("Drill Pipe", "5.02"),
  };
  auto sizes = [](const QList<TubularRow>& found) {
    QStringList out;
    for (const auto& r : found) out << r.type + " " + r.size;
    return out;
  };
  EXPECT_EQ(sizes(TubularLookup::search(rows, "5", "dp", std::nullopt, {}, 10)),
            QStringList({"Drill Pipe 5", "Drill Pipe 5.000", "Drill Pipe 4.99", "Drill Pipe 5.01"}));
  EXPECT_EQ(sizes(TubularLookup::search(rows, "5", "hw", std::nullopt)), QStringList({"HWDP 5"}));
  EXPECT_EQ(sizes(TubularLookup::search(rows, "5", "drill", std::nullopt, {}, 10)).size(), 5);  // pipe and collars
  // S-135: S135 +4 (+1 for capacity and displacement), S135 XT +3, G105 -3.
  EXPECT_EQ(
      sizes(TubularLookup::search(rows, "5", "drill pipe", std::nullopt, "S-135", 3)),
      QStringList({"Drill Pipe 5", "Drill Pipe 4.99", "Drill Pipe 5.000"}));  // G105 and no grade: -3 each, in order
  // Weight 19.5: 19.50 +3, 25.6 -2, none neither.
  EXPECT_EQ(sizes(TubularLookup::search(rows, "5", "drill pipe", 25.6, {}, 2)),
            QStringList({"Drill Pipe 5.000", "Drill Pipe 4.99"}));
  EXPECT_TRUE(TubularLookup::search(rows, "abc", "dp", std::nullopt).isEmpty());
}

TEST(TubularLookup, TheToolAnswersWithDescriptionsOrAnErrorMap) {
  const QList<TubularRow> one = {row("Drill Pipe", "5", 19.5, "S-135", 0.01776, 0.00652)};
  auto answer = *json::parse(TubularLookup::run(Json{{"type", "dp"}, {"size", "5\""}}, one));
  EXPECT_EQ(answer["found"], 1);
  EXPECT_FALSE(answer.contains("other_matches"));
  EXPECT_EQ(answer["best_match"]["displacement_wet_bbl_ft"], 0.0243);
  EXPECT_EQ(answer["best_match"]["od_in"], 5.0);
  EXPECT_EQ(answer["best_match"]["id_in"], nullptr);
  EXPECT_EQ(answer["best_match"]["source"], "Kestrove library");
  QList<TubularRow> two = one;
  two.append(row("Drill Pipe", "5"));
  two.last().builtIn = false;
  answer = *json::parse(TubularLookup::run(Json{{"size", "5"}}, two));
  EXPECT_EQ(answer["found"], 2);
  ASSERT_EQ(answer["other_matches"].size(), 1u);
  EXPECT_EQ(answer["other_matches"][0]["source"], "your data sheet");
  answer = *json::parse(TubularLookup::run(Json{{"size", "7"}}, two));
  EXPECT_EQ(answer["found"], 0);
  answer = *json::parse(TubularLookup::run(Json{{"size", "5"}, {"weight_lbft", "heavy"}}, two));
  EXPECT_TRUE(answer.contains("error"));
}
