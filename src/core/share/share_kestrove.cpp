#include "core/share/share_kestrove.h"

#include "core/config/app_settings.h"
#include "core/platform/plugin_registry.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/snack_bar.h"
#include "l10n/account_help_texts.h"
#include "l10n/settings_shared_texts.h"
#include "core/l10n/localization_scope.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

namespace {

void _copy(QPointer<QWidget> control, const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  if (!control) return;
  if (SnackBarMessenger* messenger = AppFeedback::messengerFor(control))
    messenger->show(SnackBarSpec::plain(settingsSharedTexts(l10n::stringsFor(control)).linkCopied()));
}

}  // namespace

QCoro::Task<void> shareKestrove(QPointer<QWidget> control) {
  if (!control) co_return;
  const QString text =
      accountHelpTexts(l10n::stringsFor(control)).shareAppMessage(AppSettings::current().webAddress.toString());
  std::optional<QRectF> anchor;
  if (control->isVisible() && !control->size().isEmpty())
    anchor = QRectF(QPointF(control->mapTo(control->window(), QPoint(0, 0))), QSizeF(control->size()));
  bool fallBack = false;
  if (TextShare* sheet = PluginRegistry::instance().get<TextShare>()) {
    try {
      co_await sheet->shareText(text, QStringLiteral("Kestrove"), anchor);  // a dismissal does nothing more
    } catch (const std::exception& e) {
      qDebug().noquote().nospace() << "Share sheet not used: " << e.what();
      fallBack = true;
    } catch (...) {
      fallBack = true;
    }
  } else {
    fallBack = true;
  }
  if (fallBack && control) _copy(control, text);
}

Qt::LayoutDirection textDirectionOf(const QString& text) {
  return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}
