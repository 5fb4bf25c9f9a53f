/*
 * Builds the app bar's back button. A click runs the action given to setAction if there is one;
 * otherwise it asks the page's navigator to pop. The tooltip and accessible name are set through
 * the retranslate hook, and the arrow is chosen by layout direction.
 */
#include "core/widgets/back_button.h"

#include "core/l10n/retranslate.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/material_icons.h"
#include "l10n/common_labels_texts.h"

#include <QEvent>

BackButton::BackButton(QWidget* page, QWidget* parent) : QToolButton(parent), page_(page) {
  setObjectName(QStringLiteral("appBarBack"));
  // The theme's style sheet draws it (transparent, a round hover) wherever its bar is.
  setProperty("appBarBack", true);
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(kSize, kSize);
  setIconSize(QSize(kIconSize, kIconSize));
  connect(this, &QToolButton::clicked, this, [this] {
    if (action_) {
      action_();
      return;
    }
    // The page is held weakly: once it is deleted, a click without an action does nothing.
    if (!page_) return;
    if (Navigator* nav = Navigator::of(page_)) nav->maybePop();
  });
  l10n::retranslate(this, [this](const AppLocalizations& l) {
    setToolTip(commonLabelsTexts(l).commonBack());
    setAccessibleName(commonLabelsTexts(l).commonBack());
  });
  // changeEvent only answers later changes of direction, so the first icon has to be set here.
  applyDirection();
}

void BackButton::setAction(std::function<void()> action) { action_ = std::move(action); }

void BackButton::applyDirection() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // The bar is the theme's navy in light and dark appearance alike: the arrow is white.
  if (material::available()) {
    setIcon(material::icon(rtl ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_back"), Qt::white, kIconSize));
  } else {
    setIcon(appIcon(rtl ? AppIcon::arrowRight : AppIcon::arrowLeft, Qt::white, kIconSize));
  }
}

void BackButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LayoutDirectionChange) applyDirection();
  QToolButton::changeEvent(e);
}
