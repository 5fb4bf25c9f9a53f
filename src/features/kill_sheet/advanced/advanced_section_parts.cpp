#include "features/kill_sheet/advanced/advanced_section_parts.h"

#include "core/l10n/retranslate.h"
#include "core/runtime/change_notifier.h"
#include "core/runtime/delay.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/units_controller.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/elided_button.h"
#include "features/datasheets/controllers/datasheet_controller.h"
#include "features/kill_sheet/calculations/kill_math.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace advparts {

namespace {
QColor lineColor() {
  const ColorScheme& cs = schemeInForce();
  return ColorScheme::or_(cs.outlineVariant, ColorScheme::or_(cs.outline, QColor(0xFFCAC4D0)));
}
}  // namespace

QWidget* titleRow(const QString& title, CardIcon icon, const QColor& tint, QWidget* trailing, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("section_title_row"));
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 4, 0, 0);
  row->setSpacing(10);
  row->addWidget(sheetIconBadge(icon, tint, w));
  auto* t = new CutLabel(title, w);
  t->setObjectName(QStringLiteral("section_title"));
  t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
  row->addWidget(t, 1);
  if (trailing) {
    trailing->setParent(w);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  return w;
}

QPushButton* addButton(const QString& text, const QString& objectName, QWidget* parent) {
  const QColor primary = ColorScheme::or_(schemeInForce().primary, QColor(0xFF1565C0));
  auto* b = new ElidedButton(text, parent);
  b->setIcon(cardIcon(CardIcon::add, primary, 18));
  b->setObjectName(objectName);
  b->setProperty("outlined", true);
  b->setMinimumHeight(40);
  return b;
}

QWidget* emptyLine(const QString& text, const QString& objectName, QWidget* parent, bool italic) {
  auto* f = new QFrame(parent);
  f->setObjectName(objectName);
  f->setAttribute(Qt::WA_StyledBackground);
  styleSheetBox(f, 8, {}, {lineColor()});
  auto* row = new QHBoxLayout(f);
  row->setContentsMargins(12, 12, 12, 12);
  auto* l = new QLabel(text, f);
  l->setObjectName(QStringLiteral("empty_text"));
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1;%2")
                       .arg(sheetMuted().name(), italic ? QStringLiteral(" font-style: italic;") : QString()));
  row->addWidget(l);
  return f;
}

QWidget* rule(QWidget* parent) {
  auto* d = new QFrame(parent);
  d->setFrameShape(QFrame::HLine);
  d->setLineWidth(2);
  setStyleColour(d, "tone", lineColor(), 100);
  return d;
}

void clear(QVBoxLayout* column) { clearLayout(column); }

QVBoxLayout* sectionColumn(QFrame* section, const QString& objectName) {
  section->setObjectName(objectName);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  return column;
}

void follow(QFrame* section, ChangeNotifier* sheet, std::function<void(bool)> rebuild) {
  if (sheet) QObject::connect(sheet, &ChangeNotifier::changed, section, [rebuild] { rebuild(false); });
  QObject::connect(&UnitsController::instance(), &ChangeNotifier::changed, section, [rebuild] { rebuild(true); });
  l10n::retranslate(section, [rebuild](const AppLocalizations&) { rebuild(true); });
}

QCoro::Task<bool> waitForCatalogue(QPointer<QWidget> self, QPointer<DatasheetController> catalogue) {
  for (int i = 0; i < 30 && catalogue && catalogue->isLoading(); ++i) {
    co_await delay(std::chrono::milliseconds(100));
    if (!self) co_return false;
  }
  co_return self && self->isVisible();
}

bool sameSize(const QString& typed, const std::optional<QString>& stored) {
  if (!stored) return false;
  if (typed == *stored) return true;
  const auto a = killmath::read(typed, UnitKind::size), b = killmath::read(*stored, UnitKind::size);
  return a && b && *a == *b;
}

}  // namespace advparts
