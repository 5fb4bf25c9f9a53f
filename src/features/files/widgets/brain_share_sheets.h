#pragma once

#include "core/widgets/dialogs.h"
#include "features/files/models/brain_file.h"

#include <QList>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The token in pasted text: the run of token characters after "brain/" when it is at
// least 20 long, else the whole trimmed text when it is such a run; otherwise none.
std::optional<QString> shareTokenFrom(const QString& text);
// The link of a token: the share-link address (a build setting) + "/#/brain/" + token.
QString shareLinkOf(const QString& token);

// The share sheet: permission, an optional e-mail and lifetime, and the create button.
// Answers the link it made (already on the clipboard).
class BrainShareSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = QString;
  BrainShareSheet(QList<BrainFile> files, QString scope, QString folder, QWidget* parent = nullptr);
  QString permission() const { return permission_; }
  std::optional<int> days() const { return days_; }
  void create();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void retranslate();
  QCoro::Task<void> run();

  QList<BrainFile> files_;
  QString scope_, folder_;
  QString permission_ = QStringLiteral("view");
  std::optional<int> days_;
  bool busy_ = false;
  QLabel* title_;
  QLabel* scopeLabel_;
  QList<std::pair<class QRadioButton*, QLabel*>> choices_;
  QLabel* emailLabel_;
  QLineEdit* email_;
  QLabel* lastsLabel_;
  QComboBox* lasts_;
  QLabel* error_;
  QPushButton* create_;
};

// Opens the share sheet; when it made a link, tells so with the link.
QCoro::Task<void> showBrainShareSheet(QWidget* context, QList<BrainFile> files, QString scope, QString folder = {});

// The sheet of the user's own links, following them live while it is open.
class MyShareLinksSheet : public DialogBody {
  Q_OBJECT
 public:
  using Result = bool;
  explicit MyShareLinksSheet(QWidget* parent = nullptr);
  ~MyShareLinksSheet() override;
  void setShares(std::vector<Json> shares);
  const std::vector<Json>& shares() const { return shares_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void rebuild();
  std::optional<std::vector<Json>> loaded_;
  std::vector<Json> shares_;
  std::uint64_t watch_ = 0;
  QVBoxLayout* list_;
  QWidget* inner_;
};

QCoro::Task<void> showMyShareLinks(QWidget* context);

// The scope as a sheet shows it: "Folder: …", "File: …" or "Whole Zephyl".
QString brainScopeText(const class AppLocalizations& l, const QString& scope, const QString& folder,
                       const QString& fileName);
QString brainPermissionLabel(const AppLocalizations& l, const QString& permission);
