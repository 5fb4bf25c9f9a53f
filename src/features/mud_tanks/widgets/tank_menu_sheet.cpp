#include "features/mud_tanks/widgets/tank_menu_sheet.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "features/mud_tanks/widgets/tank_dialog_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TankMenuSheet::TankMenuSheet(QList<Entry> entries, QString objectName) : rows_(entries.size()) {
  setObjectName(objectName);
  setPresentation(Presentation::bottomSheet);
  const ColorScheme& cs = schemeInForce();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 8, 0, 12);
  v->setSpacing(0);
  auto* handle = new QFrame(this);
  handle->setFixedSize(40, 4);
  handle->setStyleSheet(QStringLiteral("border-radius: 2px;"));
  setStyleColour(handle, "tint", ColorScheme::or_(cs.outlineVariant, tankcolors::outline(cs)), 100);
  v->addWidget(handle, 0, Qt::AlignHCenter);
  v->addSpacing(10);
  for (int i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    auto* b = new QPushButton(tankIcon(e.icon, e.color, 22), e.label, this);
    b->setObjectName(e.objectName);
    b->setProperty("flat", true);
    b->setIconSize(QSize(22, 22));
    b->setMinimumHeight(48);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 20px; font-size: 15px; }"));
    setStyleColour(b, "tone", tankcolors::ink(cs), 100);
    connect(b, &QPushButton::clicked, this, [this, i] { finish(i); });
    v->addWidget(b);
  }
}

int TankMenuSheet::heightForWidth(int) const { return 8 + 4 + 10 + rows_ * 48 + 12; }

QCoro::Task<std::optional<int>> TankMenuSheet::show(QWidget* context, QList<Entry> entries, QString objectName) {
  co_return co_await showDialog<TankMenuSheet>(context, std::move(entries), std::move(objectName));
}
