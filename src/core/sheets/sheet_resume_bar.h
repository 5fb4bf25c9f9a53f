#pragma once

#include "core/sheets/sheet_workspace.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class ElidedLabel;
class AutoSaveMixin;

// The floating bar at the bottom of a sheet screen that offers to restore unsaved work
// kept from an earlier visit, or to continue with the last saved sheet of the kind. It
// takes no space while the sheet has data, after it was dismissed, or with nothing to
// offer. The leave guard places it; screens do not make their own.
class SheetResumeBar : public QWidget {
  Q_OBJECT
 public:
  explicit SheetResumeBar(std::shared_ptr<SheetWorkspace> workspace, QWidget* parent = nullptr);

  // What the bar offers now.
  bool offersDraft() const;
  const std::optional<SavedSheetEntry>& lastSaved() const { return last_; }
  bool isDismissed() const { return dismissed_; }
  // Shown: not dismissed, the sheet empty, and a draft or a last saved sheet to offer.
  bool isOffering() const;
  void dismiss();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void offeringChanged();

 protected:
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  void retranslate();
  QString message() const;
  QCoro::Task<void> loadLast();

  std::shared_ptr<SheetWorkspace> workspace_;
  QPointer<AutoSaveMixin> drafts_;
  std::optional<SavedSheetEntry> last_;
  bool dismissed_ = false;
  bool offering_ = false;
  QLabel* icon_;
  QLabel* text_;
  QToolButton* close_;
  QPushButton* restore_;
  QPushButton* continue_;
  ElidedLabel* continueText_;
};
