#include "features/assistant/answer_report.h"

#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/flow_layout.h"
#include "l10n/assistant_panel_texts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QStringList AnswerReportSheet::reasons(const AppLocalizations& l) {
  return {assistantPanelTexts(l).answerReasonWrong(), assistantPanelTexts(l).answerReasonLooped(),
          assistantPanelTexts(l).answerReasonShort(), assistantPanelTexts(l).answerReasonNotDone(),
          assistantPanelTexts(l).answerReasonOther()};
}

AnswerReportSheet::AnswerReportSheet(QWidget* context, std::shared_ptr<QString> comment)
    : comment_(std::move(comment)) {
  setObjectName(QStringLiteral("answerReportSheet"));
  setPresentation(Presentation::bottomSheet);
  setMaxBodyWidth(560);
  const AppLocalizations& l = l10n::stringsFor(context);
  const ColorScheme& s = schemeInForce();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 4, 16, 16);
  v->setSpacing(12);
  auto* title = new QLabel(assistantPanelTexts(l).answerReportTitle(), this);
  title->setObjectName(QStringLiteral("answerReportSheet.title"));
  QFont tf = title->font();
  tf.setPixelSize(18);
  tf.setBold(true);
  title->setFont(tf);
  v->addWidget(title);

  auto* chips = new QWidget(this);
  auto* flow = new FlowLayout(chips, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  const QStringList names = reasons(l);
  for (int i = 0; i < names.size(); ++i) {
    auto* chip = new QPushButton(names[i], chips);
    chip->setObjectName(QStringLiteral("answerReason"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(
        QStringLiteral(
            "QPushButton{color:%1;background:transparent;border:1px solid %2;border-radius:8px;padding:6px 12px}"
            "QPushButton:checked{color:%3;background:%4;border-color:%4}")
            .arg(s.onSurface.name(QColor::HexArgb), withOpacity(s.onSurface, 30).name(QColor::HexArgb),
                 s.onSecondaryContainer.name(QColor::HexArgb), s.secondaryContainer.name(QColor::HexArgb)));
    connect(chip, &QPushButton::clicked, this, [this, i] { choose(i); });
    flow->addWidget(chip);
    chips_ << chip;
  }
  v->addWidget(chips);

  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("answerReportComment"));
  field_->setPlaceholderText(assistantPanelTexts(l).answerReportHint());
  const int line = field_->fontMetrics().lineSpacing();
  field_->setMinimumHeight(2 * line + 16);
  field_->setMaximumHeight(4 * line + 16);
  v->addWidget(field_);

  auto* row = new QHBoxLayout;
  row->addStretch();
  send_ = new QPushButton(assistantPanelTexts(l).answerReportSend(), this);
  send_->setObjectName(QStringLiteral("answerReportSend"));
  send_->setProperty("filled", true);
  send_->setEnabled(false);
  connect(send_, &QPushButton::clicked, this, [this] {
    if (chosen_ < 0) return;
    if (comment_) *comment_ = field_->toPlainText().trimmed();
    finish(QVariant::fromValue(chosen_));
  });
  row->addWidget(send_);
  v->addLayout(row);
}

AnswerReportSheet::~AnswerReportSheet() {
  if (comment_) *comment_ = field_->toPlainText().trimmed();
}

void AnswerReportSheet::choose(int index) {
  chosen_ = index;  // at most one: a second choice replaces the first
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(i == index);
  send_->setEnabled(true);
}

QCoro::Task<void> showAnswerReportSheet(QPointer<QWidget> context, QPointer<AgentPanelPort> service,
                                        QString messageId) {
  if (!context) co_return;
  const QStringList names = AnswerReportSheet::reasons(l10n::stringsFor(context));
  auto comment = std::make_shared<QString>();
  auto shown = showDialog<AnswerReportSheet>(context, context.data(), comment);
  const std::optional<int> reason = co_await shown;
  if (!reason || *reason < 0 || *reason >= names.size() || !service) co_return;
  service->reportMessage(messageId, *comment, names[*reason]);
}
