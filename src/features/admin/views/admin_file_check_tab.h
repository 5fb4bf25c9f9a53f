#pragma once

#include "core/export/report_model.h"
#include "core/files/out_file.h"

#include <qcoro/qcorotask.h>

#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;

// Every road an export takes (three formats, two layouts; saved, shared, printed), run on
// this device with one fixed sample report, each file checked and handed out as a user's
// export is; staff mark whether each opened fine and copy the report.
class AdminFileCheckTab : public QWidget {
  Q_OBJECT
 public:
  enum class Mark { notMarked, openedFine, problem };
  struct Run {
    QString how;  // "save", "share", "print"
    ReportFormat format;
    ReportLayout layout;
    std::optional<OutFile> file{};  // the first rendered file that passed the check, reused
    QString status = QStringLiteral("not run");
    Mark mark = Mark::notMarked;
    QString label() const;
  };

  explicit AdminFileCheckTab(QWidget* parent = nullptr);
  const std::vector<Run>& runs() const { return runs_; }
  std::optional<int> running() const { return running_; }
  QCoro::Task<void> run(int index, QRectF anchor = {});
  void mark(int index, Mark m);
  QString reportText() const;
  // How many times a report was rendered (each run without a file renders once).
  int renders() const { return renders_; }

  // The one sample of the app's life: Arabic beside Latin, a fraction, a double prime,
  // dashes and a table of 120 rows.
  static const SheetReport& sample();

 private:
  void rebuild();
  std::vector<Run> runs_;
  std::optional<int> running_;
  QString version_;
  int renders_ = 0;
  QVBoxLayout* column_ = nullptr;
};
