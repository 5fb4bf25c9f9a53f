#pragma once

#include "core/platform/document_store.h"

#include <QString>
#include <QWidget>
#include <functional>

// A console page that shows what a live source delivers: each answer or failure marks it
// answered and redraws it; the source is let go with the page, or when another replaces it.
class AdminLivePage : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  ~AdminLivePage() override;

 protected:
  void follow(Query query, std::function<void(const QuerySnapshot&)> take);
  void follow(const QString& path, std::function<void(const DocumentSnapshot&)> take);
  virtual void rebuild() = 0;

  bool answered_ = false;
  QString error_;  // the source's failure, until it answers again

 private:
  void failed(const DocumentStoreError& e);
  // The handler of each answer: the page is answered, `take` reads the answer, the page redraws.
  template <class Snapshot>
  std::function<void(const Snapshot&)> answers(std::function<void(const Snapshot&)> take);
  ListenerId listener_ = 0;
};
