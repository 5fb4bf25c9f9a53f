#pragma once

#include "core/utils/json_fwd.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

// One AI provider's record of the "adminAiUsage" answer.
class AiProviderUsage {
 public:
  explicit AiProviderUsage(Json record);
  QString provider() const;
  QString label() const;
  QString source() const;
  std::optional<double> remainingUsd() const;
  double spentDayUsd() const;
  double spentMonthUsd() const;
  long long requestsDay() const;
  long long requestsMonth() const;
  long long searchesMonth() const;
  bool isLow() const;  // $10 or less left
  QString sourceLine() const;
  QString usageLine() const;

 private:
  std::shared_ptr<const Json> record_;
};

// "$12.50", "$0.0123", "$-3.50".
QString formatUsd(double amount);
// A balance as typed: a finite amount of zero or more, else none (letters, a sign, 1e999).
std::optional<double> readBalance(const QString& text);

// The console's "AI usage" tab: each provider's balance, spend and requests, and the
// balance staff enter for providers that do not report their own.
class AdminAiUsageTab : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLoadSeconds = 30;
  static constexpr int kSaveSeconds = 120;  // a silent server never keeps the tab waiting for good

  explicit AdminAiUsageTab(QWidget* parent = nullptr);
  const std::optional<std::vector<AiProviderUsage>>& providers() const { return providers_; }
  const QString& errorText() const { return error_; }
  bool isLoading() const { return loading_; }
  QCoro::Task<void> load();
  QCoro::Task<void> saveBalance(QString provider, double amount);

 private:
  QCoro::Task<void> setBalance(AiProviderUsage usage);
  void rebuild();

  std::optional<std::vector<AiProviderUsage>> providers_;
  QString error_;
  bool loading_ = false;
  QVBoxLayout* list_ = nullptr;
};
