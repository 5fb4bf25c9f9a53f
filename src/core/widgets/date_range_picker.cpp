#include "core/widgets/date_range_picker.h"
#include "core/widgets/dialog_button_row.h"

#include "core/widgets/dialogs.h"
#include "core/widgets/heading_label.h"
#include "core/l10n/localization_scope.h"
#include "l10n/common_labels_texts.h"
#include "l10n/file_store_texts.h"
#include "l10n/settings_shared_texts.h"
#include "l10n/well_header_texts.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Range = std::pair<QDate, QDate>;

// Two days, the first never after the second: moving one past the other moves both.
class DateRangeDialog : public DialogBody {
 public:
  using Result = Range;
  DateRangeDialog(QDate first, QDate last, std::optional<Range> initial, const AppLocalizations& l) {
    setObjectName(QStringLiteral("date_range_dialog"));
    setMaxBodyWidth(380);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(14);
    auto* title = headingLabel(this, fileStoreTexts(l).brainDatePick(), 18, QFont::DemiBold);
    v->addWidget(title);
    auto* form = new QFormLayout;
    auto edit = [&](const char* name, QDate value) {
      auto* e = new QDateEdit(this);
      e->setObjectName(QString::fromLatin1(name));
      e->setCalendarPopup(true);
      e->setDisplayFormat(QStringLiteral("d MMM yyyy"));
      e->setDateRange(first, last);
      e->setDate(value);
      e->setMinimumHeight(36);
      return e;
    };
    const Range start = initial.value_or(Range{last, last});
    from_ = edit("date_range_from", start.first);
    to_ = edit("date_range_to", start.second);
    form->addRow(wellHeaderTexts(l).dateRangeFrom(), from_);
    form->addRow(wellHeaderTexts(l).dateRangeTo(), to_);
    v->addLayout(form);
    connect(from_, &QDateEdit::dateChanged, this, [this](QDate d) {
      if (to_->date() < d) to_->setDate(d);
    });
    connect(to_, &QDateEdit::dateChanged, this, [this](QDate d) {
      if (from_->date() > d) from_->setDate(d);
    });
    const DialogButtonRow buttons =
        addDialogButtonRow(v, this, settingsSharedTexts(l).cancel(), QStringLiteral("date_range_cancel"),
                           commonLabelsTexts(l).commonSave(), QStringLiteral("date_range_save"));
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(buttons.accept, &QPushButton::clicked, this, [this] {
      finish(QVariant::fromValue(Range{from_->date(), to_->date()}));
    });
  }

 private:
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<Range>> pickDateRange(QWidget* context, QDate first, QDate last,
                                                std::optional<Range> initial) {
  auto asking = showDialog<DateRangeDialog>(context, first, last, initial, l10n::stringsFor(context));
  co_return co_await asking;
}
