#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

// The system's share sheet for a text (plugin "share_text"): true when shared, false when
// the user dismissed it; throws NotImplementedOnPlatform where the system has none (this
// desktop has none, so nothing is registered and the clipboard takes the text).
class TextShare {
 public:
  virtual ~TextShare() = default;
  virtual QCoro::Task<bool> shareText(QString text, QString subject, std::optional<QRectF> anchor) = 0;
};

// Offers the app's invitation (ending with the product's web address) through the share
// sheet, anchored on `control`'s rectangle on the screen. When the sheet is unavailable or
// fails and the control is still there, the text goes to the clipboard and "Link copied"
// is shown. Never fails.
QCoro::Task<void> shareKestrove(QPointer<QWidget> control);

// Right to left when the text's first strong character is, else left to right.
Qt::LayoutDirection textDirectionOf(const QString& text);
