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
inline constexpr ToolName manageKillSheet{"manage_kill_sheet"};
inline constexpr ToolName killSheetState{"read_kill_sheet_state"};
inline constexpr ToolName lookupTubular{"lookup_tubular"};
inline constexpr ToolName extractDocumentData{"extract_document_data"};
inline constexpr ToolName convertFile{"convert_file"};
inline constexpr ToolName createFile{"create_file"};
inline constexpr ToolName editSpreadsheet{"edit_spreadsheet"};
inline constexpr ToolName editDocument{"edit_document"};
inline constexpr ToolName readFile{"read_file"};
inline constexpr ToolName checkData{"check_data"};
inline constexpr ToolName myFiles{"my_files"};
inline constexpr ToolName queryDatabase{"query_database"};
inline constexpr ToolName navigateApp{"navigate_app"};
inline constexpr ToolName searchFiles{"search_files"};
inline constexpr ToolName analyzeImage{"analyze_image"};
inline constexpr ToolName getHistory{"get_history"};
inline constexpr ToolName getUserPreference{"get_user_preference"};
inline constexpr ToolName setUserPreference{"set_user_preference"};
inline constexpr ToolName addUserRule{"add_user_rule"};
inline constexpr ToolName listUserRules{"list_user_rules"};
inline constexpr ToolName removeUserRule{"remove_user_rule"};
inline constexpr ToolName exportData{"export_data"};
// The turn's own tools, answered by the assistant itself rather than by a tool set.
inline constexpr ToolName askUser{"ask_user"};
inline constexpr ToolName saveUserFact{"save_user_fact"};
inline constexpr ToolName searchPastChats{"search_past_chats"};
// The name a kill sheet's task results, well records and habits are filed under; no
// declaration carries it.
inline constexpr ToolName killSheet{"calculate_kill_sheet"};
// clang-format on

}  // namespace agenttools
