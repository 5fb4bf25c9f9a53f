#pragma once

#include "core/utils/json_fwd.h"

#include <QString>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace admin {

using Entry = std::pair<QString, double>;

// The daily device counts of a period ("app_users_daily", one document a day, every
// device, guest or account, counted once a day), added up for the statistics tab.
class UsersSummary {
 public:
  UsersSummary();
  // From day key to that day's document.
  explicit UsersSummary(const std::map<QString, Json>& days);

  double total() const;
  bool isEmpty() const { return total() == 0; }
  // (day key, that day's total), newest first.
  std::vector<Entry> days() const;
  double peakDay() const;
  // The total over the days that counted anyone; 0 when none did.
  double averagePerDay() const;
  double of(const QString& field, const QString& key) const;
  // The summed map of a field, largest first.
  std::vector<Entry> group(const QString& field) const;
  // "First day", "2 to 6 days", "7 to 29 days", "30 days or more", always all four.
  std::vector<Entry> daysUsed() const;
  QString report() const;

 private:
  std::vector<Entry> dayTotals_;  // oldest first
  std::shared_ptr<const Json> sums_;
};

}  // namespace admin
