#pragma once

#include "features/admin/problems/problem_report.h"

#include <QDate>
#include <QWidget>
#include <optional>
#include <utility>

class QVBoxLayout;

// The console's "Problems": for a range of whole local days, the app's error groups, the
// assistant's reports and the "Contact us" messages, to read, copy or share as text.
class AdminProblemsTab : public QWidget {
  Q_OBJECT
 public:
  using Range = std::pair<QDate, QDate>;
  explicit AdminProblemsTab(QWidget* parent = nullptr);

  // Today and the n − 1 days before, by the local calendar.
  static Range lastDays(int n, QDate today);
  const Range& range() const { return range_; }
  const std::optional<admin::ProblemReport>& report() const { return report_; }
  const QString& errorText() const { return error_; }
  void setRange(Range range);
  void reload();
  QCoro::Task<void> pickRange();

 private:
  QDate today() const;
  QCoro::Task<void> load(Range range, quint64 generation);
  void copy();
  QCoro::Task<void> share();
  void rebuild();

  Range range_;
  quint64 generation_ = 0;
  std::optional<admin::ProblemReport> report_;
  QString error_;
  QVBoxLayout* column_ = nullptr;
};
