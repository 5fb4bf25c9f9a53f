// What the user sees while the assistant fills a screen: each field's border and badge, and
// the highlight that follows the field written last, on real widgets and the fake clock.

#include "agent/bridge/agent_field_overlay.h"
#include "agent/bridge/agent_fill_notifier.h"
#include "agent/bridge/field_fill_notifier.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/utils/json.h"
#include "fakes/data_layer_env.h"
#include "fakes/screen_shots.h"
#include "fakes/theme_switch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Starts each test with two known fields, both waiting. The notifier is a single shared instance,
// so whatever a test does to its fields would otherwise be seen by the next one.
struct FillOverlay : ::testing::Test {
  DataLayerEnv env;
  ThemeSwitch theme;
  void SetUp() override {
    FieldFillNotifier::instance().initFields(Json::array(
        {Json{{"key", "sidpp"}, {"label", "SIDPP (psi)"}}, Json{{"key", "sicp"}, {"label", "SICP (psi)"}}}));
  }
  // An empty list drops the fields, including any that a test put in place of the two above.
  void TearDown() override { FieldFillNotifier::instance().initFields(Json::array()); }
};

}  // namespace

TEST_F(FillOverlay, EachStateHasItsBorderAndBadge) {
  QLineEdit field;
  // The badge positions below are worked out from this width of 220.
  field.resize(220, 40);
  // The overlays take the field's address and are declared after it, so they are destroyed before
  // it.
  AgentFieldOverlay overlay("sidpp", &field);
  AgentFieldOverlay stranger("mud_weight", &field);  // a key the fill does not hold
  FieldFillNotifier& fills = FieldFillNotifier::instance();

  EXPECT_EQ(overlay.status(), FieldFillStatus::waiting);
  EXPECT_TRUE(overlay.badgeRect().isEmpty());
  // Waiting shows nothing, just like a key outside the fill: a colour with alpha 0 and an empty
  // badge. Only status() tells the two apart.
  EXPECT_EQ(AgentFieldOverlay::colourOf(FieldFillStatus::waiting, schemeInForce()).alpha(), 0);
  EXPECT_EQ(stranger.status(), FieldFillStatus::none);
  EXPECT_TRUE(stranger.badgeRect().isEmpty());

  // The change to filling happens within the call, before the clock moves; the confirmation needs
  // kConfirmAfter to pass.
  auto flashing = fills.flashField("sidpp", "500");
  EXPECT_EQ(overlay.status(), FieldFillStatus::filling);
  const QRectF ring = overlay.badgeRect();
  EXPECT_DOUBLE_EQ(ring.right(), 220 - 4);  // 4 px from the top and the right
  EXPECT_DOUBLE_EQ(ring.top(), 4);
  // Only a lower bound, 34 in all, because the width of the label's text depends on the font.
  EXPECT_GT(ring.width(), 10 + 4 + 20) << "the ring and its label";
  env.clock.advance(FieldFillNotifier::kConfirmAfter);
  // Lets Qt deliver what was queued while the clock advanced, before the state is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(overlay.status(), FieldFillStatus::confirmed);
  // The badge is now a 16 px square. Its left edge is 220 - 4 - 16 = 200, so its right edge stays
  // at 216 as it was for the ring.
  EXPECT_EQ(overlay.badgeRect(), QRectF(220 - 4 - 16, 4, 16, 16));

  // markMissing takes a name in words, not a key; this one shares no word with the label SICP
  // (psi) and still reaches sicp.
  fills.markMissing("shut-in casing pressure");
  // Built after the field was marked, so the overlay has to pick up the current state when it is
  // created and cannot rely on hearing a change.
  AgentFieldOverlay sicp("sicp", &field);
  EXPECT_EQ(sicp.status(), FieldFillStatus::missing);
  EXPECT_EQ(sicp.badgeRect(), QRectF(220 - 4 - 16, 4, 16, 16));
  EXPECT_EQ(stranger.status(), FieldFillStatus::none);
}

TEST_F(FillOverlay, AMissingFieldIsFoundByTheNameTheModelGave) {
  FieldFillNotifier& fills = FieldFillNotifier::instance();
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"SIDPP value", "sidpp"},
      {"shut-in casing pressure", "sicp"},
      {"lot_mud_weight", "mud_weight_original"},  // the mud weight rule comes before leak-off
      {"shoe TVD", "shoe_tvd"},
      {" tvd ", "tvd"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new list, which sets the fields back to waiting and clears the mark
    // of the case before. The labels are empty, so a name has to be resolved without their help.
    // tvd stands before shoe_tvd, so taking the first key contained in shoe TVD would pick the
    // wrong field.
    fills.initFields(Json::array({Json{{"key", "tvd"}, {"label", ""}}, Json{{"key", "shoe_tvd"}, {"label", ""}},
                                  Json{{"key", "sidpp"}, {"label", ""}}, Json{{"key", "sicp"}, {"label", ""}},
                                  Json{{"key", "mud_weight_original"}, {"label", ""}},
                                  Json{{"key", "lot_pressure"}, {"label", ""}}}));
    fills.markMissing(c.name);
    // All six fields are checked: exactly one may turn missing, the other five must still wait.
    for (const FieldFillState& s : fills.states())
      EXPECT_EQ(s.status, s.key == c.key ? FieldFillStatus::missing : FieldFillStatus::waiting)
          << c.name << " -> " << s.key.toStdString();
  }
  // The word casing also occurs in the name that led to sicp above, so sicp is the field a looser
  // rule would hit.
  fills.markMissing("casing burst rating");  // no such field: nothing changes
  EXPECT_EQ(fills.statusOf("sicp"), FieldFillStatus::waiting);
}

TEST_F(FillOverlay, ColoursFollowTheTheme) {
  // The two schemes differ only in the dark flag, so a difference in colour between them comes
  // from that flag.
  ColorScheme light, dark;
  dark.dark = true;
  const struct {
    // A reference, so light and dark have to outlive the table of cases.
    const ColorScheme& scheme;
    FieldFillStatus status;
    QColor colour;
  } cases[] = {
      {light, FieldFillStatus::confirmed, QColor(0x15, 0x80, 0x3D)},
      {dark, FieldFillStatus::confirmed, QColor(0x4A, 0xDE, 0x80)},
      {light, FieldFillStatus::none, Qt::transparent},
      {dark, FieldFillStatus::waiting, Qt::transparent},
  };
  // rgba() compares the four channels at 8 bits each. Qt::transparent is black with alpha 0, so a
  // see-through colour with some red, green or blue in it would fail.
  for (const auto& c : cases)
    EXPECT_EQ(AgentFieldOverlay::colourOf(c.status, c.scheme).rgba(), c.colour.rgba())
        << int(c.status) << " dark " << c.scheme.dark;
  // Filling and missing stand apart from each other and from the check.
  const QColor filling = AgentFieldOverlay::colourOf(FieldFillStatus::filling, light);
  const QColor missing = AgentFieldOverlay::colourOf(FieldFillStatus::missing, light);
  EXPECT_NE(filling, missing);
  EXPECT_NE(missing, QColor(0x15, 0x80, 0x3D));
  EXPECT_EQ(filling.alpha(), 255);
  EXPECT_EQ(missing.alpha(), 255);
}

TEST_F(FillOverlay, HeaderInputsAreWrappedInPlaceAndLitWhileTheirKeyIsFlashed) {
  QWidget card;
  auto* box = new QVBoxLayout(&card);
  QStringList names{"general_info.country", "general_info.well_name", "general_info.rig_name"};
  for (const QString& n : names) {
    // addWidget gives the edit to the card that owns the layout, so it is deleted with the card.
    auto* e = new QLineEdit;
    // The object name is what wrapChildren looks for, and it becomes the key of the highlight.
    e->setObjectName(n);
    box->addWidget(e);
  }
  // The last name belongs to no widget and is passed over without an effect on the others.
  AgentHighlight::wrapChildren(&card, {"general_info.well_name", "general_info.rig_name", "general_info.nowhere"});
  // Still three items: each wrapper takes the layout place of its input and does not add one.
  // itemAt() gives null past the end, so a wrong count must stop the test.
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemAt(0)->widget()->objectName(), "general_info.country");  // not asked: left alone
  // qobject_cast gives null if the widget was not wrapped, and the ASSERT below catches that
  // before either pointer is used.
  auto* well = qobject_cast<AgentHighlight*>(box->itemAt(1)->widget());
  auto* rig = qobject_cast<AgentHighlight*>(box->itemAt(2)->widget());
  ASSERT_TRUE(well && rig);
  EXPECT_EQ(well->child()->objectName(), "general_info.well_name");
  EXPECT_EQ(rig->fieldKey(), "general_info.rig_name");

  AgentFillNotifier& notifier = AgentFillNotifier::instance();
  notifier.flash("general_info.well_name");
  EXPECT_TRUE(well->lit());
  EXPECT_FALSE(rig->lit());
  env.clock.advance(500ms);
  notifier.flash("general_info.rig_name");
  // Only one key is lit at a time: the second flash puts out the first at once, 500 ms in.
  EXPECT_FALSE(well->lit());
  EXPECT_TRUE(rig->lit());
  env.clock.advance(400ms);  // the first flash's time is up: another key holds the light
  EXPECT_TRUE(rig->lit());
  // The clock now stands at 500 + 400 + 500 = 1400 ms, 900 ms after the rig name was flashed, and
  // its own time is up.
  env.clock.advance(500ms);
  EXPECT_FALSE(rig->lit());
}

// A picture of the four states side by side over real line edits. Only with KESTROVE_SHOTS set.
TEST_F(FillOverlay, PictureOfEachState) {
  // GTEST_SKIP returns from the test, so nothing below runs in an ordinary run.
  if (!shots::enabled()) GTEST_SKIP() << "pictures only: set KESTROVE_SHOTS to a folder";
  FieldFillNotifier& fills = FieldFillNotifier::instance();
  fills.initFields(Json::array({Json{{"key", "tvd"}, {"label", ""}}, Json{{"key", "sidpp"}, {"label", ""}},
                                Json{{"key", "sicp"}, {"label", ""}}, Json{{"key", "pit_gain"}, {"label", ""}}}));
  // The order makes the four states: sidpp is flashed and given time to be confirmed, then tvd is
  // flashed and the clock is not moved again, so it stays filling. SICP is marked missing and
  // pit_gain is left waiting.
  auto confirming = fills.flashField("sidpp", "500");
  env.clock.advance(FieldFillNotifier::kConfirmAfter);
  auto filling = fills.flashField("tvd", "10000");
  fills.markMissing("SICP");
  shots::capture(
      "vessio-field-states",
      [] {
        auto* page = new QWidget;
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(24, 24, 24, 24);
        box->setSpacing(14);
        for (const auto& [key, text] : {std::pair{"tvd", "10000"}, {"sidpp", "500"}, {"sicp", ""}, {"pit_gain", ""}}) {
          auto* edit = new QLineEdit(QString::fromLatin1(text));
          edit->setPlaceholderText(QString::fromLatin1(key));
          edit->setMinimumHeight(40);
          box->addWidget(edit);
          new AgentFieldOverlay(QString::fromLatin1(key), edit, 5);
        }
        box->addStretch();
        // The fades run on real time; the fake clock stays still so the states hold.
        QElapsedTimer fade;
        // Events are handled for 320 ms instead of sleeping, because Qt animations advance only
        // while the event loop runs.
        fade.start();
        while (fade.elapsed() < 320) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return page;
      },
      QSize(420, 260));
}
