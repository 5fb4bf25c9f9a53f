#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;
class SnackBarMessenger;
struct ColorScheme;
struct SnackBarSpec;

// Short feedback at the bottom of the window: through the messenger above the
// calling view, or the app-wide one when the view is gone or has none.
class AppFeedback {
 public:
  // The app-wide messenger and how to read the scheme in force; set by the app shell.
  static void setMessenger(SnackBarMessenger* messenger);
  static SnackBarMessenger* messenger();
  // The messenger nearest above `context`, else the app-wide one; nullptr when none.
  static SnackBarMessenger* messengerFor(QPointer<QWidget> context);
  static void setSchemeSource(std::function<std::optional<ColorScheme>(const QWidget*)> source);

  // The context is watched: a view closed while its work finished reads as absent,
  // and the app-wide messenger is used. Callers keep a QPointer across awaits.
  static void showInfo(QPointer<QWidget> context, const QString& message);
  static void showSuccess(QPointer<QWidget> context, const QString& message);
  static void showError(QPointer<QWidget> context, const QString& message);
  // A success with one action (Open folder after a save), queued like the others and
  // shown long enough to read a path.
  static void showSuccessAction(QPointer<QWidget> context, const QString& message, const QString& actionLabel,
                                std::function<void()> onAction);
  static void showAction(QPointer<QWidget> context, const QString& message, const QString& actionLabel,
                         std::function<void()> onAction, bool warning = false);
  static SnackBarSpec actionBar(const QString& content, std::chrono::milliseconds duration, const QString& actionLabel,
                                std::function<void()> onAction, std::optional<QColor> background = std::nullopt);

  static QColor successColor(bool dark);  // FF15803D / FF4ADE80
  static QColor warningColor(bool dark);  // FFD97706 / FFFBBF24
};
