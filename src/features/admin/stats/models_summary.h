#pragma once

#include "core/utils/json_fwd.h"
#include "features/admin/stats/stats_text.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class DocumentStore;

namespace admin {

// One engine mode of a period: its key and counters ("tasks", "done", "stopped", "failed", "ms").
struct ModeTotals {
  QString key;
  std::shared_ptr<const Json> counters;
  double value(const char* name) const;
  QString label() const;         // "Deeper", "Accurate +", "Photo reading", else the key
  QString failureShare() const;  // failed of tasks
  double averageMs() const;
};

// One model's numeric call counters.
struct ModelRecord {
  QString name;
  std::vector<std::pair<QString, double>> counters;  // in record order, numbers only
  double value(const char* key) const;
  double calls() const { return value("calls"); }
  double ok() const { return value("ok"); }
  double notOk() const;      // failed + error + timeout + refused
  double fallbacks() const;  // fallback + hedged
  double averageMs() const;
  QStringList extras() const;  // "key value" of every counter above 0 but calls, ok and ms
};

// One attempt of a task, with its share of the task's cost of that model.
struct TaskPart {
  QString role;
  QString model;
  double ms = 0;
  bool ok = false;
  double usd = 0;
  std::optional<QString> reason;
};

// What the assistant's task engine and fast mode did with the AI models over a period:
// tasks per engine mode, calls per model, spending per model and why calls failed.
class ModelsSummary {
 public:
  ModelsSummary(Json totals, std::vector<std::pair<QString, double>> modelCosts);

  std::vector<ModeTotals> engineModes() const;
  std::vector<ModelRecord> engineModels() const;
  std::vector<ModelRecord> fastModels() const;
  std::vector<std::pair<QString, double>> costs() const;  // above 0, largest first
  double totalCost() const;
  std::vector<std::pair<QString, double>> reasons() const;
  // The spending booked under the model's name; a short name takes that of its longer
  // names when none is booked under it exactly.
  double costOf(const QString& model) const;
  QString report(int days, const std::vector<Json>& problemTasks) const;

  // Lower case, each run of other characters than a-z and 0-9 one "_".
  static QString costKey(const QString& name);
  // Failed, longer than 10 minutes, or above 50 cents.
  static bool isProblem(const Json& task);
  static std::vector<TaskPart> partsOf(const Json& task);
  static QString roleLabel(const QString& role);
  static QString modeLabel(const QString& mode);
  static QString taskLine(const Json& task);
  // "costUsd" when above 0, else the sum of the parts' costs.
  static double taskCost(const Json& task);

 private:
  std::vector<ModelRecord> records(const char* key) const;
  std::shared_ptr<const Json> totals_;
  std::vector<std::pair<QString, double>> modelCosts_;
};

// The "models" maps of the spending documents added up by model.
std::vector<std::pair<QString, double>> sumModelCosts(const std::vector<Json>& spendDocuments);

struct ModelsLoad {
  ModelsSummary summary;
  std::vector<Json> tasks;  // newest first, at most 300
  QStringList leftOut;
};

// The period's statistics (a failure fails the load), spending and the newest 300 tasks
// (their failures leave them empty), one after another.
QCoro::Task<ModelsLoad> loadModels(DocumentStore& store, int days, QDateTime now);

}  // namespace admin
