#pragma once

#include "features/files/services/brain_uploads.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The strip of the uploads a store screen runs: nothing while the model holds none, else
// one progress tile per upload, as tall as its rows up to 217 pixels, then scrolling.
class BrainUploadList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxHeight = 217;
  explicit BrainUploadList(BrainUploads* uploads, QWidget* parent = nullptr);
  // The rows built at the last change.
  int rowCount() const { return rows_; }
  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  QPointer<BrainUploads> uploads_;
  QScrollArea* scroll_;
  QWidget* inner_;
  QVBoxLayout* list_;
  int rows_ = 0;
};
