#include "features/kill_sheet/widgets/type_name_dialog.h"

#include "core/l10n/retranslate.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "l10n/kill_sheets_texts.h"
#include "l10n/kill_trip_setup_texts.h"
#include "l10n/settings_shared_texts.h"
#include "core/l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TypeNameDialog::TypeNameDialog(Form form, QWidget* context) {
  setObjectName(QStringLiteral("kill_type_name_dialog"));
  setMaxBodyWidth(440);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(22, 20, 22, 14);
  v->setSpacing(10);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("title"));
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
  v->addWidget(title);
  auto* label = new QLabel(this);
  label->setStyleSheet(QStringLiteral("font-size: 12px;"));
  setStyleColour(label, "tone", schemeInForce().onSurfaceVariant, 100);
  v->addWidget(label);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("kill_type_name"));
  field_->setMaxLength(200);
  if (form == Form::custom) field_->setStyleSheet(QStringLiteral("font-size: 14px;"));
  label->setBuddy(field_);
  v->addWidget(field_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(this);
  cancel->setObjectName(QStringLiteral("kill_type_name_cancel"));
  cancel->setProperty("flat", true);
  auto* add = new QPushButton(this);
  add->setObjectName(QStringLiteral("kill_type_name_add"));
  add->setDefault(true);
  row->addWidget(cancel);
  row->addWidget(add);
  v->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
  connect(add, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(field_->text())); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { finish(QVariant::fromValue(field_->text())); });
  l10n::retranslate(this, [=, this](const AppLocalizations& own) {
    const AppLocalizations& l = context ? l10n::stringsFor(context) : own;
    title->setText(form == Form::custom ? killTripSetupTexts(l).ksEnterCustomType()
                                        : killSheetsTexts(l).ksEnterTypeName());
    const QString text =
        form == Form::custom ? killTripSetupTexts(l).ksTypeNameExample() : killSheetsTexts(l).ksTypeName();
    label->setText(text);
    field_->setAccessibleName(text);
    cancel->setText(settingsSharedTexts(l).cancel());
    add->setText(killTripSetupTexts(l).ksAdd());
  });
  QTimer::singleShot(0, field_, [f = field_] { f->setFocus(Qt::OtherFocusReason); });
}
