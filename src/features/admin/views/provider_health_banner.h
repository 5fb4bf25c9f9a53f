#pragma once

#include "core/platform/document_store.h"

#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

class QVBoxLayout;

// One open incident as its row shows it.
struct ProviderIncident {
  QString headline;
  QString detail;            // "Since 3 Feb, 14:05." and the effect, or empty
  std::optional<QUrl> link;  // only an address the app may open (https, mailto)
  QString action;
};
ProviderIncident providerIncidentOf(const Json& document);

// Above the console's pages: a row for each AI provider incident the backend has open, live;
// nothing at all while there is none.
class ProviderHealthBanner : public QWidget {
  Q_OBJECT
 public:
  explicit ProviderHealthBanner(QWidget* parent = nullptr);
  ~ProviderHealthBanner() override;
  int rows() const { return rows_; }

 private:
  void showIncidents(const std::vector<StoredDocument>& docs);
  ListenerId listener_ = 0;
  int rows_ = 0;
  QVBoxLayout* v_ = nullptr;
};
