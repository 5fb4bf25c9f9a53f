#include "core/widgets/general_info_widget.h"

#include "core/l10n/app_strings.h"
#include "l10n/app_localizations.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::optional<QDate> defaultPicker(QWidget* parent, QDate current) {
  // On the heap and watched: the card (its parent) may be closed while the picker runs.
  QPointer<QDialog> dialog = new QDialog(parent);
  auto* v = new QVBoxLayout(dialog);
  auto* cal = new QCalendarWidget;
  cal->setMinimumDate(QDate(2000, 1, 1));
  cal->setMaximumDate(QDate(2101, 1, 1));
  cal->setSelectedDate(current);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  v->addWidget(cal);
  v->addWidget(buttons);
  const int result = dialog->exec();
  if (!dialog) return std::nullopt;
  const QDate picked = cal->selectedDate();
  delete dialog.data();
  if (result != QDialog::Accepted) return std::nullopt;
  return picked;
}

QLineEdit* field(const QString& key, const QString& label) {
  auto* e = new QLineEdit;
  e->setObjectName(key);
  e->setPlaceholderText(label);
  e->setAccessibleName(label);
  return e;
}
}  // namespace

GeneralInfoWidget::GeneralInfoWidget(GeneralInfo info, std::function<void(const GeneralInfo&)> onChanged,
                                     QWidget* parent)
    : QFrame(parent), info_(std::move(info)), onChanged_(std::move(onChanged)) {
  setObjectName("generalInfoCard");
  setProperty("card", true);
  pickDate = defaultPicker;
  const AppLocalizations& l = AppStrings::current();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 12, 16, 16);
  auto* title = new QLabel(l.genInfoTitle());
  title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
  v->addWidget(title);
  auto* divider = new QFrame;
  divider->setProperty("divider", true);
  v->addWidget(divider);
  country_ = field(GeneralInfo::kCountryKey, l.genInfoOptional(l.genInfoCountry()));
  well_ = field(GeneralInfo::kWellNameKey, l.genInfoOptional(l.genInfoWell()));
  rig_ = field(GeneralInfo::kRigNameKey, l.genInfoOptional(l.genInfoRig()));
  date_ = new QPushButton;
  date_->setObjectName(GeneralInfo::kDateKey);
  date_->setProperty("outlined", true);
  date_->setAccessibleName(l.genInfoDate());
  remarks_ = new QPlainTextEdit;
  remarks_->setObjectName(GeneralInfo::kRemarksKey);
  remarks_->setPlaceholderText(l.genInfoOptional(l.genInfoRemarks()));
  remarks_->setFixedHeight(remarks_->fontMetrics().lineSpacing() * 2 + 16);
  for (QWidget* w : std::initializer_list<QWidget*>{country_, well_, rig_, date_, remarks_}) v->addWidget(w);

  connect(country_, &QLineEdit::textEdited, this, [this](const QString& t) {
    GeneralInfo c = info_;
    c.country = t;
    send(c);
  });
  connect(well_, &QLineEdit::textEdited, this, [this](const QString& t) {
    GeneralInfo c = info_;
    c.wellName = t;
    send(c);
  });
  connect(rig_, &QLineEdit::textEdited, this, [this](const QString& t) {
    GeneralInfo c = info_;
    c.rigName = t;
    send(c);
  });
  connect(remarks_, &QPlainTextEdit::textChanged, this, [this] {
    if (applying_ || remarks_->toPlainText() == info_.remarks) return;
    GeneralInfo c = info_;
    c.remarks = remarks_->toPlainText();
    send(c);
  });
  connect(date_, &QPushButton::clicked, this, [this] {
    if (!pickDate) return;
    QPointer<GeneralInfoWidget> self(this);
    auto picked = pickDate(this, info_.date.date());
    if (!self) return;
    if (picked) {
      GeneralInfo c = info_;
      c.date = QDateTime(*picked, info_.date.time());
      send(c);
    }
  });
  setInfo(info_);
}

void GeneralInfoWidget::send(const GeneralInfo& changed) {
  if (onChanged_) onChanged_(changed);
}

void GeneralInfoWidget::setInfo(const GeneralInfo& info) {
  info_ = info;
  applying_ = true;
  auto apply = [](QLineEdit* e, const QString& v) {
    if (e->text() != v) e->setText(v);  // setText puts the caret at the end
  };
  apply(country_, info.country);
  apply(well_, info.wellName);
  apply(rig_, info.rigName);
  if (remarks_->toPlainText() != info.remarks) {
    remarks_->setPlainText(info.remarks);
    remarks_->moveCursor(QTextCursor::End);
  }
  date_->setText(info.date.toString(QStringLiteral("yyyy-MM-dd")));
  applying_ = false;
}
