#pragma once

#include "features/kill_sheet/models/kill_sheet_data.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

// The cards of the classic surface kill sheet: a well section, a string component and a mud
// pump. They only show a record; every button calls back to the sheet, which changes the
// controller (and the sheet then builds the cards anew).
namespace killcards {

// What a section or component card needs beyond its record.
struct CardActions {
  std::function<void()> onEdit;
  std::function<void()> onDelete;
  std::function<void()> onMoveUp;    // none on the first card
  std::function<void()> onMoveDown;  // none on the last card
};

// The pump totals the footers divide by: summed output (bbl/stk) and summed flow
// (bbl/min) of the pumps with a selected reading; 0 when none is active.
struct ActivePump {
  double output = 0;
  double flowRate = 0;
};

// The OD box's text: the read number with 3 decimals, "-" when empty, else as stored.
QString odText(const QString& od);
// A card's title: type, the OD as stored with its fractions as single characters, the inch
// mark and the remark.
QString cardTitle(const PipeFields& p);
// The footer's right side: "N stks", " | ", "M min", each only where it applies; strokes and
// minutes are rounded up, and none without an active pump.
QString footerRate(double volume, const ActivePump& pump);
// "top - bottom ft" in whole units of the user's length unit.
QString depthInterval(double topFt, double bottomFt);

}  // namespace killcards

// One well section. Object names "kill_section_card" with "card_title", "card_edit",
// "card_delete", "move_up", "move_down" (or "drag_handle"), boxes "box_od", "box_id",
// "box_tvd", "box_md", tags "tag_shoe", "tag_liner", "tag_liner_top", "tag_adj_wt",
// "tag_cap", "tag_disp", and the footer "card_footer" ("footer_value", "footer_rate").
class KillSheetWellSectionCard : public QFrame {
  Q_OBJECT
 public:
  KillSheetWellSectionCard(const KillSheetWellSectionModel& section, killcards::CardActions actions,
                           killcards::ActivePump pump, QWidget* parent = nullptr);
  const QColor& color() const { return color_; }

 private:
  QColor color_;
};

// One string component, from `topFt` to `bottomFt` along the string: the parts of the
// section card with "box_length" and "box_interval" in place of the depths.
class KillSheetStringComponentCard : public QFrame {
  Q_OBJECT
 public:
  KillSheetStringComponentCard(const KillSheetStringComponentModel& component, killcards::CardActions actions,
                               killcards::ActivePump pump, double topFt, double bottomFt, QWidget* parent = nullptr);
};

// One pump with its SCR readings. Boxes "output", "speed", "press" (each with its
// "value"), the table "scr_table" with radios "scr_select_<i>" and delete buttons
// "scr_delete_<i>", the button "add_scr"; "card_edit", "card_delete" in the header.
class KillSheetMudPumpCard : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> onEdit;
    std::function<void()> onDelete;
    std::function<void()> onAddScr;
    std::function<void(int)> onDeleteScr;
    std::function<void(int)> onSelectScr;
  };
  KillSheetMudPumpCard(const KillSheetMudPumpModel& pump, Actions actions, QWidget* parent = nullptr);
};
