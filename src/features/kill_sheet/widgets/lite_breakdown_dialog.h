#pragma once

#include "features/sections/sheet_card_parts.h"

#include <optional>
#include <qcoro/qcorotask.h>

class LiteKillSheetController;

// The figures the lite breakdown writes into its equations, taken from the sheet when the
// button is pressed. A missing or unreadable text is 0. Stored oilfield units.
struct LiteBreakdownInputs {
  double mudWeight = 0, sidpp = 0, wellTvd = 0, scrPressure = 0, lotPressure = 0, shoeTvd = 0, shoeTestMw = 0;
  // The fracture gradient the maximum mud weight came from; none when it came from the leak-off test.
  std::optional<double> fractureGradient;
  double pumpOutput = 0, spm = 0, stringStrokes = 0, icp = 0, fcp = 0;

  static LiteBreakdownInputs of(const LiteKillSheetController& c);
};

// How each result of the lite sheet was obtained: the kill, safety-limit, step-down and
// bit-to-shoe equations with the sheet's own numbers put in (stored units, never
// converted), then the volume of every drill-string and annular section (in the user's
// units). It only reads. Object names: the equation lines "eq_kmw", "eq_icp", "eq_fcp",
// "eq_mamw", "eq_maasp", "eq_maasp_kill", "eq_drop100", "eq_drop_step", "eq_volume",
// "eq_strokes", "eq_time"; the section blocks "string_section_<i>" and "annular_section_<i>"
// with the lines "title", "size", "length", "capacity", "volume"; the empty notes
// "no_string_sections", "no_annular_sections"; the button "breakdown_close".
class LiteBreakdownDialog : public SheetDialogFrame {
  Q_OBJECT
 public:
  using Result = bool;
  LiteBreakdownDialog(const LiteKillSheetController& controller, const LiteBreakdownInputs& inputs);

  // The equations' number forms: the shortest text that reads back as the same double,
  // always with a decimal point ("10.0"); and whole numbers without one. A value that is
  // not finite is written as 0.
  static QString plain(double value);
  static QString whole(double value);
  static QString twoDecimals(double value);
};

// Reads the inputs and shows the dialog over the page of `context`.
QCoro::Task<void> showLiteBreakdown(QWidget* context, LiteKillSheetController* controller);
