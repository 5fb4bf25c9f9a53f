#pragma once

#include "features/admin/stats/stats_summary.h"

#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

// The console's statistics: the summary of today, the last 7 or the last 30 days as a
// column of cards (warnings first, users, answers, models, pipeline steps, the assistant in
// the app, efficiency and accuracy, app usage), with its text report to copy into a chat.
// It only reads.
class AdminStatsTab : public QWidget {
  Q_OBJECT
 public:
  explicit AdminStatsTab(QWidget* parent = nullptr);

  int days() const { return days_; }
  const std::optional<admin::StatsSummary>& summary() const { return summary_; }
  const QString& errorText() const { return error_; }
  // Sets the period and starts a load of it; an earlier load that answers later is not shown.
  void setDays(int days);

 private:
  QCoro::Task<void> load(int days, quint64 generation);
  void rebuild();
  void addBar(QWidget* col);

  int days_ = 7;
  quint64 generation_ = 0;
  std::optional<admin::StatsSummary> summary_;
  QString error_;
  QVBoxLayout* column_ = nullptr;
};
