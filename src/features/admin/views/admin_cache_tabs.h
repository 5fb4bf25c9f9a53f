#pragma once

#include "core/platform/document_store.h"

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;

// The console's "Flagged Q&A" tab: cache answers flagged for review, live, each approved
// (back in service) or deleted at once.
class AdminFlaggedQaTab : public QWidget {
  Q_OBJECT
 public:
  explicit AdminFlaggedQaTab(QWidget* parent = nullptr);
  ~AdminFlaggedQaTab() override;
  const std::vector<StoredDocument>& entries() const { return entries_; }
  void approve(const QString& id);
  void remove(const QString& id);

 private:
  void rebuild();
  ListenerId listener_ = 0;
  bool answered_ = false;
  QString error_;
  std::vector<StoredDocument> entries_;
  QVBoxLayout* list_ = nullptr;
};

// "$1.2346": the amount with four decimals.
QString savingsDollars(const Json& summary);

// The console's "Cache Savings" tab: what the cache has saved, from savings_summary/total, live.
class AdminCacheSavingsTab : public QWidget {
  Q_OBJECT
 public:
  explicit AdminCacheSavingsTab(QWidget* parent = nullptr);
  ~AdminCacheSavingsTab() override;

 private:
  void rebuild();
  ListenerId listener_ = 0;
  bool answered_ = false;
  QString error_;
  std::optional<Json> summary_;
  QVBoxLayout* page_ = nullptr;
};
