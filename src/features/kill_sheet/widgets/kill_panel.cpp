#include "features/kill_sheet/widgets/kill_panel.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"

#include <QFrame>

QFrame* killPanel(QWidget* parent, const QString& name) {
  const ColorScheme& cs = schemeInForce();
  auto* f = new QFrame(parent);
  f->setObjectName(name);
  f->setAttribute(Qt::WA_StyledBackground);
  f->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 12px; }").arg(name));
  f->setProperty("surface", "low");
  setStyleColour(f, "rim", ColorScheme::or_(cs.outlineVariant, cs.outline), 100);
  return f;
}
