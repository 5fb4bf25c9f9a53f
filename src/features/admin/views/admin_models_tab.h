#pragma once

#include "features/admin/stats/models_summary.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

// "Models & cost": what the task engine and fast mode did with the AI models over today,
// the last 7 or the last 30 days, with the newest tasks and their attempts, and the report
// to copy. It only reads.
class AdminModelsTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTiles = 100;  // task tiles built, of up to 300 loaded

  explicit AdminModelsTab(QWidget* parent = nullptr);
  int days() const { return days_; }
  const std::optional<admin::ModelsLoad>& loaded() const { return loaded_; }
  const QString& errorText() const { return error_; }
  void setDays(int days);
  // The report of the loaded period with the problem tasks among all loaded ones.
  QString reportText() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QCoro::Task<void> load(int days, quint64 generation);
  void rebuild();

  int days_ = 7;
  quint64 generation_ = 0;
  bool started_ = false;
  std::optional<admin::ModelsLoad> loaded_;
  QString error_;
  QVBoxLayout* column_ = nullptr;
};

// The console's assistant tab: "Models & cost" and "Reports", each page made when first opened.
class AdminVessioTab : public QWidget {
  Q_OBJECT
 public:
  explicit AdminVessioTab(bool openOnReports, QWidget* parent = nullptr);
  QWidget* page(int index) const;
  int currentIndex() const;

 private:
  void open(int index);
  class QTabBar* bar_;
  class QStackedWidget* pages_;
};
