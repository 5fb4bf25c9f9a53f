#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

#include "core/export/report_model.h"
#include "core/widgets/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The company name and logo printed on exported PDF and Word files, kept in the
// preferences of this device.
class ExportBrandingStore {
 public:
  static constexpr const char* kCompanyKey = "export_branding_company";
  static constexpr const char* kLogoKey = "export_branding_logo";
  static constexpr qint64 kMaxLogoBytes = 512000;

  // A missing company reads as empty; a missing or damaged logo as none.
  static std::pair<QString, std::optional<QByteArray>> load();
  static void save(const QString& company, const std::optional<QByteArray>& logo);
  // The branding for an export: the default one when nothing is stored.
  static ReportBranding brandingFor();
  // Whether picked bytes may become the logo: at most 512000 bytes, a PNG or JPEG
  // whose pixel size lies within the picture bound.
  static bool acceptsLogo(const QByteArray& bytes);
};

// The branding dialog: the company name, the logo with its preview, and Save.
class BrandingDialog : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  BrandingDialog(QString company, std::optional<QByteArray> logo);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  QCoro::Task<void> pick();
  void retranslate();
  void refreshLogo();
  QLabel* title_;
  QLabel* hint_;
  QLabel* companyLabel_;
  QLineEdit* company_;
  QLabel* counter_;
  QLabel* preview_;
  QPushButton* pickButton_;
  QPushButton* removeButton_;
  QLabel* tooLarge_;
  QPushButton* save_;
  std::optional<QByteArray> logo_;
};

// Loads the stored branding and shows the dialog over `context`; ends when it closes.
QCoro::Task<void> showExportBrandingDialog(QWidget* context);
