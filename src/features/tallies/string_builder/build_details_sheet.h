#pragma once

// The job data of a combined string (title, well, rig, operator, field, target depth,
// previous shoe, mud weight, inclination, remarks) and its run type, edited on a copy and
// applied as one undo step.

#include "core/widgets/dialogs.h"
#include "features/tallies/models/string_build.h"
#include "features/tallies/models/tally_format.h"

#include <QPointer>

class StringBuildController;
class SaveGuard;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class BuildDetailsSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit BuildDetailsSheet(StringBuildController& c, QWidget* parent = nullptr);

  bool dirty() const;
  // Applies the changes (when there are any); true: the sheet may close.
  bool apply();
  SaveGuard* guard() const { return guard_; }

 private:
  void startDetachedClose();
  QLineEdit* _text(const QString& name, const QString& label, const QString& value, QWidget** box,
                   const QString& unit = {});
  QPointer<StringBuildController> _c;
  TallyFormat format_;
  TallyHeader h_;
  RunType _run;
  std::optional<double> shoe_;
  SaveGuard* guard_ = nullptr;
};

QCoro::Task<void> showBuildDetails(QWidget* context, StringBuildController& c);
