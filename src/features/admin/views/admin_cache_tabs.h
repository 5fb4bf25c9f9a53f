#pragma once

#include "features/admin/views/admin_live_page.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;

// The console's "Flagged Q&A" tab: cache answers flagged for review, live, each approved
// (back in service) or deleted at once.
class AdminFlaggedQaTab : public AdminLivePage {
  Q_OBJECT
 public:
  explicit AdminFlaggedQaTab(QWidget* parent = nullptr);
  const std::vector<StoredDocument>& entries() const { return entries_; }
  void approve(const QString& id);
  void remove(const QString& id);

 private:
  void rebuild() override;
  std::vector<StoredDocument> entries_;
  QVBoxLayout* list_ = nullptr;
};

// "$1.2346": the amount with four decimals.
QString savingsDollars(const Json& summary);

// The console's "Cache Savings" tab: what the cache has saved, from savings_summary/total, live.
class AdminCacheSavingsTab : public AdminLivePage {
  Q_OBJECT
 public:
  explicit AdminCacheSavingsTab(QWidget* parent = nullptr);

 private:
  void rebuild() override;
  std::optional<Json> summary_;
  QVBoxLayout* page_ = nullptr;
};
