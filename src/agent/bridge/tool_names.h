#pragma once

// The names the model calls the app's tools by, each spelled once: the tool set that answers
// a tool and every place that asks for it by name read it here. A name is a type of its
// own, so a tool's name is never confused with free text or with an action's.

#include <QLatin1StringView>
#include <QString>

class ToolName {
 public:
  constexpr explicit ToolName(const char* text) : text_(text) {}
  QLatin1StringView view() const { return QLatin1StringView(text_); }
  QString text() const { return QString(view()); }
  operator QString() const { return text(); }
  const char* c_str() const { return text_; }
  friend bool operator==(const QString& name, ToolName tool) { return name == tool.view(); }
  friend bool operator==(ToolName a, ToolName b) { return a.view() == b.view(); }

 private:
  const char* text_;
};

namespace agenttools {

// clang-format off
inline constexpr ToolName holeVolumes{"calculate_hole_volumes"};
inline constexpr ToolName mudPump{"calculate_mud_pump"};
inline constexpr ToolName convertUnits{"convert_units"};
inline constexpr ToolName formula{"calculate_formula"};
inline constexpr ToolName showMudTanks{"display_mud_tanks"};
inline constexpr ToolName manageMudTanks{"manage_mud_tanks"};
inline constexpr ToolName tally{"manage_tally"};
inline constexpr ToolName tripSheet{"manage_trip_sheet"};
inline constexpr ToolName performAction{"perform_action"};
inline constexpr ToolName navigateAndFill{"navigate_and_fill"};
inline constexpr ToolName createCustomTab{"create_custom_tab"};
// clang-format on

}  // namespace agenttools
