#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRectF>
#include <functional>
#include <optional>

#include "core/export/export_job.h"
#include "core/files/file_delivery.h"
#include "core/widgets/dialogs.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class ElidedButton;
class QStackedWidget;
class QVBoxLayout;
class ExportSpinner;

using KeepFile = std::function<QCoro::Task<void>(QString name, QByteArray bytes, QString mimeType)>;

// The panel in which a worksheet becomes a file: format, layout and colours, then
// Share, Save to… or Print; it shows each stage, explains failures with the ways out
// that fit them, and keeps a copy of what it delivered (unless printed).
class ExportSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  enum class Phase { choose, working, failed };

  ExportSheet(ReportBuilder build, KeepFile keep, QString folder, QWidget* host);

  ReportFormat format() const { return format_; }
  ReportLayout layout() const { return layout_; }
  ReportColors colors() const { return colors_; }
  Phase phase() const { return phase_; }
  ExportStage stage() const { return stage_; }

  // The three actions of the choose view.
  void start(ExportAction action, std::optional<QRectF> origin = std::nullopt);
  // The working view's Cancel: back to the choices; what the running job or delivery
  // answers later is dropped (a file it still saved is announced, nothing more).
  void cancel();

 protected:
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QCoro::Task<void> run(ExportAction action, std::optional<QRectF> origin);
  QCoro::Task<void> deliver(OutFile file);
  void setPhase(Phase p);
  void retranslate();
  void refreshChoices();
  void buildFailed();
  void arrangeActions();

  ReportBuilder build_;
  KeepFile keep_;
  QString folder_;
  QPointer<QWidget> host_;

  ReportFormat format_ = ReportFormat::pdf;
  ReportLayout layout_ = ReportLayout::onePage;
  ReportColors colors_ = ReportColors::color;
  Phase phase_ = Phase::choose;
  ExportAction action_ = ExportAction::share;
  ExportStage stage_ = ExportStage::report;
  std::optional<QRectF> origin_;
  std::optional<OutFile> file_;
  std::optional<ExportFailure> failure_;
  std::optional<DeliveryFailed> result_;
  int attempt_ = 0;  // counts starts, deliveries and cancels; a run whose count has passed is stale

  QStackedWidget* stack_;
  QWidget* choose_;
  QWidget* working_;
  QWidget* failed_;
  QLabel* title_;
  QButtonGroup* formats_;
  QButtonGroup* layouts_;
  QButtonGroup* colorModes_;
  QLabel* formatHint_;
  QLabel* layoutHint_;
  QLabel* colorHint_;
  QPushButton* branding_;
  ElidedButton* share_;
  ElidedButton* save_;
  ElidedButton* print_;
  QWidget* actions_;
  ExportSpinner* spinner_;
  QLabel* stageText_;
  QPushButton* cancel_;
  QPushButton* close_;
  QLabel* failedMessage_;
  QWidget* failedButtons_;
};

// Opens the export sheet over `context`; ends when it closes.
QCoro::Task<void> showExportSheet(QWidget* context, ReportBuilder build, KeepFile keep, QString folder);
