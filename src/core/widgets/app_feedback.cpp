/*
 * Sends short messages to a snack bar messenger and takes their background from the colour scheme
 * in force. The show calls go through find, which climbs from the context widget to the nearest
 * messenger and falls back to the app-wide one in g_messenger. The scheme comes from the callback
 * in g_schemes; without it no background is set here. When no messenger is found, the message is
 * dropped without a sign to the caller.
 */
#include "core/widgets/app_feedback.h"

#include "core/theme/color_scheme.h"
#include "core/widgets/snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace {
// Reads as null once the messenger is destroyed, so a late message finds nothing instead of a
// dangling pointer.
QPointer<SnackBarMessenger> g_messenger;
std::function<std::optional<ColorScheme>(const QWidget*)> g_schemes;

struct Found {
  SnackBarMessenger* messenger = nullptr;
  std::optional<ColorScheme> scheme;
};

Found find(QPointer<QWidget> context) {
  Found f;
  // The climb starts at the context itself and looks at direct children only, so a messenger
  // deeper inside a neighbouring view is not picked up.
  for (const QWidget* w = context.data(); w && !f.messenger; w = w->parentWidget())
    f.messenger = w->findChild<SnackBarMessenger*>(QString(), Qt::FindDirectChildrenOnly);
  if (!f.messenger) f.messenger = g_messenger;
  if (g_schemes) {
    // With the context gone, the scheme is read for the app-wide messenger, since that is where
    // the bar will appear.
    if (context) f.scheme = g_schemes(context.data());
    else if (g_messenger) f.scheme = g_schemes(g_messenger);
  }
  return f;
}

void showWith(QPointer<QWidget> context, const QString& message, std::function<QColor(const ColorScheme&)> rule) {
  Found f = find(context);
  if (!f.messenger) return;
  SnackBarSpec spec;
  spec.text = message;
  // An empty rule, as showInfo passes, leaves the background as the spec has it.
  if (rule && f.scheme) spec.background = rule(*f.scheme);
  // The theme's snack bars float; the colour rules float too.
  spec.floating = true;
  f.messenger->show(std::move(spec));
}
}  // namespace

void AppFeedback::setMessenger(SnackBarMessenger* messenger) { g_messenger = messenger; }
SnackBarMessenger* AppFeedback::messenger() { return g_messenger; }
SnackBarMessenger* AppFeedback::messengerFor(QPointer<QWidget> context) { return find(context).messenger; }
void AppFeedback::setSchemeSource(std::function<std::optional<ColorScheme>(const QWidget*)> source) {
  g_schemes = std::move(source);
}

QColor AppFeedback::successColor(bool dark) { return argb(dark ? 0xFF4ADE80 : 0xFF15803D); }
QColor AppFeedback::warningColor(bool dark) { return argb(dark ? 0xFFFBBF24 : 0xFFD97706); }

void AppFeedback::showInfo(QPointer<QWidget> context, const QString& message) { showWith(context, message, nullptr); }
void AppFeedback::showSuccess(QPointer<QWidget> context, const QString& message) {
  showWith(context, message, [](const ColorScheme& s) { return successColor(s.dark); });
}
void AppFeedback::showError(QPointer<QWidget> context, const QString& message) {
  showWith(context, message, [](const ColorScheme& s) { return s.error; });
}

void AppFeedback::showSuccessAction(QPointer<QWidget> context, const QString& message, const QString& actionLabel,
                                    std::function<void()> onAction) {
  Found f = find(context);
  if (!f.messenger) return;
  std::optional<QColor> bg;
  if (f.scheme) bg = successColor(f.scheme->dark);
  f.messenger->show(actionBar(message, std::chrono::seconds(8), actionLabel, std::move(onAction), bg));
}

void AppFeedback::showAction(QPointer<QWidget> context, const QString& message, const QString& actionLabel,
                             std::function<void()> onAction, bool warning) {
  Found f = find(context);
  if (!f.messenger) return;
  std::optional<QColor> bg;
  if (warning && f.scheme) bg = warningColor(f.scheme->dark);
  // Goes through replaceCurrent where showSuccessAction uses show, and sets a colour only for a
  // warning with a known scheme.
  f.messenger->replaceCurrent(actionBar(message, std::chrono::seconds(6), actionLabel, std::move(onAction), bg));
}

SnackBarSpec AppFeedback::actionBar(const QString& content, std::chrono::milliseconds duration,
                                    const QString& actionLabel, std::function<void()> onAction,
                                    std::optional<QColor> background) {
  SnackBarSpec spec;
  spec.text = content;
  spec.duration = duration;
  spec.actionLabel = actionLabel;
  spec.onAction = std::move(onAction);
  spec.background = background;
  spec.floating = true;
  spec.closeIcon = true;
  return spec;
}
