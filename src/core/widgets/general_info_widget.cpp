#include "core/widgets/general_info_widget.h"
#include "core/diagnostics/detached_task.h"

#include "core/l10n/retranslate.h"
#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/dialog_button_row.h"
#include "core/widgets/dialogs.h"
#include "l10n/hole_volumes_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/shared_views_texts.h"
#include "l10n/well_header_texts.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The calendar of the well header: a dialog that answers with the picked day. It speaks the
// interface language (its day names, its first day of the week, its reading direction) and
// shows the seven days whole: no week numbers, short day names, and a dialog as wide as the
// calendar needs.
class DatePickerDialog : public DialogBody {
 public:
  using Result = QDate;
  DatePickerDialog(QDate current, const AppLocalizations& l) {
    setObjectName(QStringLiteral("general_info.date_picker"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 4, 8, 4);
    v->setSpacing(12);
    auto* cal = new QCalendarWidget(this);
    cal->setObjectName(QStringLiteral("general_info.calendar"));
    const QLocale locale(localeNameOf(l));
    cal->setLocale(locale);
    cal->setFirstDayOfWeek(locale.firstDayOfWeek());
    // The weekend is the language's (Friday and Saturday in Arabic), not always Saturday and
    // Sunday.
    const QList<Qt::DayOfWeek> working = locale.weekdays();
    const QTextCharFormat plain = cal->weekdayTextFormat(Qt::Monday);
    QTextCharFormat weekend = cal->weekdayTextFormat(Qt::Sunday);
    if (const QColor red = schemeInForce().error; red.isValid()) weekend.setForeground(red);  // read in both themes
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d) {
      const auto day = static_cast<Qt::DayOfWeek>(d);
      cal->setWeekdayTextFormat(day, working.contains(day) ? plain : weekend);
    }
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    cal->setGridVisible(false);
    cal->setMinimumDate(QDate(2000, 1, 1));
    cal->setMaximumDate(QDate(2101, 1, 1));
    cal->setSelectedDate(current);
    cal->setMinimumSize(cal->minimumSizeHint().expandedTo(QSize(320, 260)));
    v->addWidget(cal);
    const DialogButtonRow buttons =
        addDialogButtonRow(v, this, settingsSharedTexts(l).cancel(), QStringLiteral("general_info.date_cancel"),
                           holeVolumesTexts(l).ok(), QStringLiteral("general_info.date_ok"));
    buttons.accept->setDefault(true);
    connect(buttons.accept, &QPushButton::clicked, this, [this, cal] { finish(cal->selectedDate()); });
    connect(buttons.cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
    connect(cal, &QCalendarWidget::activated, this, [this](QDate d) { finish(d); });
    setMaxBodyWidth(std::max(360, minimumSizeHint().width()));
  }
};

QCoro::Task<std::optional<QDate>> defaultPicker(QWidget* context, QDate current) {
  return showDialog<DatePickerDialog>(context, current, l10n::stringsFor(context));
}

QLineEdit* field(const QString& key) {
  auto* e = new QLineEdit;
  e->setObjectName(key);
  return e;
}

void label(QLineEdit* e, const QString& text) {
  e->setPlaceholderText(text);
  e->setAccessibleName(text);
}
}  // namespace

GeneralInfoWidget::GeneralInfoWidget(GeneralInfo info, std::function<void(const GeneralInfo&)> onChanged,
                                     QWidget* parent)
    : QFrame(parent), info_(std::move(info)), onChanged_(std::move(onChanged)) {
  setObjectName("generalInfoCard");
  setProperty("card", true);
  pickDate = defaultPicker;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 12, 16, 16);
  auto* title = new QLabel;
  title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
  v->addWidget(title);
  auto* divider = new QFrame;
  divider->setProperty("divider", true);
  v->addWidget(divider);
  country_ = field(GeneralInfo::kCountryKey);
  well_ = field(GeneralInfo::kWellNameKey);
  rig_ = field(GeneralInfo::kRigNameKey);
  date_ = new QPushButton;
  date_->setObjectName(GeneralInfo::kDateKey);
  date_->setProperty("outlined", true);
  remarks_ = new QPlainTextEdit;
  remarks_->setObjectName(GeneralInfo::kRemarksKey);
  remarks_->setFixedHeight(remarks_->fontMetrics().lineSpacing() * 2 + 16);
  for (QWidget* w : std::initializer_list<QWidget*>{country_, well_, rig_, date_, remarks_}) v->addWidget(w);
  l10n::retranslate(this, [this, title](const AppLocalizations& l) {
    title->setText(sharedViewsTexts(l).genInfoTitle());
    label(country_, sharedViewsTexts(l).genInfoOptional(wellHeaderTexts(l).genInfoCountry()));
    label(well_, sharedViewsTexts(l).genInfoOptional(sharedViewsTexts(l).genInfoWell()));
    label(rig_, sharedViewsTexts(l).genInfoOptional(sharedViewsTexts(l).genInfoRig()));
    date_->setAccessibleName(wellHeaderTexts(l).genInfoDate());
    remarks_->setPlaceholderText(sharedViewsTexts(l).genInfoOptional(wellHeaderTexts(l).genInfoRemarks()));
    remarks_->setAccessibleName(wellHeaderTexts(l).genInfoRemarks());
  });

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
  connect(date_, &QPushButton::clicked, this, [this] { startDetached(chooseDate(), QStringLiteral("Well header")); });
  setInfo(info_);
}

QCoro::Task<void> GeneralInfoWidget::chooseDate() {
  if (!pickDate) co_return;
  QPointer<GeneralInfoWidget> self(this);
  const std::optional<QDate> picked = co_await pickDate(this, info_.date.date());
  // The card may have closed while the picker was open.
  if (!self || !picked) co_return;
  GeneralInfo c = info_;
  c.date = QDateTime(*picked, info_.date.time());
  send(c);
}

void GeneralInfoWidget::send(const GeneralInfo& changed) {
  // What the card shows is its own from now on: the next field's edit starts from it, also
  // when the owner does not hand the info back.
  info_ = changed;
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
