#include "features/admin/views/admin_confirm.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/dialog_button_row.h"
#include "core/widgets/frameless_scroll.h"
#include "core/widgets/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

class AdminConfirmDialog : public DialogBody {
 public:
  using Result = bool;
  AdminConfirmDialog(const QStringList& targets, const QString& body, const QString& title, const QString& confirmLabel,
                     bool destructive) {
    setObjectName(QStringLiteral("admin_confirm_dialog"));
    setMaxBodyWidth(460);
    const ColorScheme& s = schemeInForce();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 22, 24, 16);
    v->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("admin_confirm_icon"));
    icon->setPixmap(destructive ? material::pixmap(QStringLiteral("warning"), s.error, 28)
                                : material::pixmap(QStringLiteral("help_outline"), s.onSurfaceVariant, 28));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon);
    auto* head = new QLabel(title, this);
    head->setObjectName(QStringLiteral("admin_confirm_title"));
    head->setWordWrap(true);
    head->setAlignment(Qt::AlignCenter);
    QFont f = head->font();
    f.setPixelSize(20);
    f.setWeight(QFont::DemiBold);
    head->setFont(f);
    v->addWidget(head);

    auto* scroll = framelessScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    auto* text = new QLabel(body, content);
    text->setObjectName(QStringLiteral("admin_confirm_body"));
    text->setWordWrap(true);
    c->addWidget(text);
    c->addSpacing(8);
    const QStringList lines = adminTargetLines(targets);
    for (int i = 0; i < lines.size(); ++i) {
      auto* line = new QLabel(lines[i], content);
      line->setObjectName(i == 0 ? QStringLiteral("admin_confirm_count") : QStringLiteral("admin_confirm_target"));
      line->setTextFormat(Qt::PlainText);
      if (i == 0) {
        QFont b = line->font();
        b.setBold(true);
        line->setFont(b);
      }
      c->addWidget(line);
    }
    c->addStretch(1);
    scroll->setWidget(content);
    scroll->setMaximumHeight(320);
    v->addWidget(scroll, 1);

    const DialogButtonRow buttons =
        addDialogButtonRow(v, this, QStringLiteral("Cancel"), QStringLiteral("admin_confirm_cancel"), confirmLabel,
                           QStringLiteral("admin_confirm_confirm"));
    if (destructive) buttons.accept->setProperty("danger", true);
    connect(buttons.cancel, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(false)); });
    connect(buttons.accept, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(true)); });
  }
};

}  // namespace

QStringList adminTargetLines(const QStringList& targets) {
  QStringList lines;
  lines << (targets.size() == 1 ? QStringLiteral("User:") : QStringLiteral("%1 users:").arg(targets.size()));
  for (int i = 0; i < targets.size() && i < 6; ++i) lines << QString::fromUtf8("• ") + targets[i];
  if (targets.size() > 6) lines << QString::fromUtf8("• and %1 more").arg(targets.size() - 6);
  return lines;
}

QCoro::Task<bool> confirmAdminAction(QWidget* context, QStringList targets, QString body, QString title,
                                     QString confirmLabel, bool destructive) {
  auto asking = showDialog<AdminConfirmDialog>(context, targets, body, title, confirmLabel, destructive);
  const std::optional<bool> answer = co_await asking;
  co_return answer.value_or(false);
}
