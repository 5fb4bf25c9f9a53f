#pragma once

#include "core/utils/json_fwd.h"
#include "features/admin/views/admin_live_page.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

// The assistant's reports, newest 300 of a date range, live: filtered by kind of problem,
// read, ticked and copied as text, each opening its whole session.
class AdminReportsTab : public AdminLivePage {
  Q_OBJECT
 public:
  using Range = std::pair<QDate, QDate>;
  explicit AdminReportsTab(QWidget* parent = nullptr);

  // The reports shown: of the latest results, those of the problem filter, each with "_id".
  std::vector<Json> listed() const;
  std::vector<Json> selected() const;
  const std::optional<Range>& dateRange() const { return range_; }
  const std::optional<QString>& quickRange() const { return quick_; }
  const Query& query() const { return query_; }
  void setProblemFilter(std::optional<QString> problem);
  void setRange(std::optional<Range> range, std::optional<QString> quick = std::nullopt);
  void setQuick(const QString& quick);
  void toggle(const QString& id);
  void copy(const std::vector<Json>& reports);
  QCoro::Task<void> pickDates();

 protected:
  void rebuild() override;

 private:
  QDate today() const;
  void openSession(const QString& id);
  // The parts of the tab, top to bottom.
  void addKindChips(QWidget* col);
  void addDateChips(QWidget* col);
  QWidget* selectionBar(size_t ticked, size_t shown, QWidget* col);
  QWidget* reportCard(const Json& r, QWidget* col);
  QWidget* reportActions(const Json& r, const QString& id, QWidget* details);

  std::optional<QString> problem_;
  std::optional<Range> range_;
  std::optional<QString> quick_;
  QStringList selectedIds_;
  Query query_;
  std::vector<StoredDocument> results_;
  QVBoxLayout* column_ = nullptr;
  QVBoxLayout* list_ = nullptr;
};

QWidget* makeReportsPage();
