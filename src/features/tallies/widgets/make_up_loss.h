#pragma once

// The worked-out formula of the computed length columns (how an effective length, running
// total or depth came about, as the formula bar shows it) and the chips of the details bar
// around the make-up loss, the mud weight and the tops of liner.

#include "features/tallies/models/tally_format.h"
#include "features/tallies/widgets/tally_parts.h"

#include <QString>
#include <functional>
#include <optional>

class TallyEditorController;

// "=B5−0.375" and the like; none for any other column, a row without the figure, or a
// row index out of range.
std::optional<QString> workedOutFormula(const TallyEditorController& c, int index, const QString& column);
QString effectiveFormula(const TallyEditorController& c, int index);

// "Mud weight 10.50 ppg", or "Mud weight: enter" without one.
class MudChip : public TallyChip {
  Q_OBJECT
 public:
  MudChip(std::optional<double> ppg, TallyFormat format, std::function<void()> onTap, QWidget* parent = nullptr);
  void setValue(std::optional<double> ppg);

 private:
  void _refresh();
  std::optional<double> ppg_;
  TallyFormat format_;
};

// "Make-up loss 0.375 ft (4.50 in)", or the prompt to enter one.
class MakeUpChip : public TallyChip {
  Q_OBJECT
 public:
  MakeUpChip(const TallyEditorController& c, std::function<void()> onTap, QWidget* parent = nullptr);
  void refresh();

 private:
  const TallyEditorController& _c;
};

// The first top of liner with its depth and "+n" for the others, or "Top of liner: add".
class TolChip : public TallyChip {
  Q_OBJECT
 public:
  TolChip(const TallyEditorController& c, std::function<void()> onTap, QWidget* parent = nullptr);
  void refresh();

 private:
  const TallyEditorController& _c;
};
