#include "features/tallies/widgets/tally_prompt_parts.h"

#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/dialog_title.h"
#include "core/widgets/flow_layout.h"
#include "features/tallies/widgets/tally_icons.h"
#include "l10n/settings_shared_texts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tallyprompt {

QLabel* title(const QString& text, QWidget* parent) { return dialogTitle(text, parent); }

QLabel* hint(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  setStyleColour(l, "tone", schemeInForce().onSurfaceVariant, 100);
  return l;
}

QPushButton* flat(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setProperty("flat", true);
  b->setAutoDefault(false);
  return b;
}

QPushButton* filled(const QString& text, const QString& name, QWidget* parent, bool danger) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  if (danger) {
    const ColorScheme& cs = schemeInForce();
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:18px;padding:8px 18px;}")
            .arg(cs.error.name(), cs.onError.name()));
  }
  return b;
}

void segment(QPushButton* b) {
  const ColorScheme& cs = schemeInForce();
  b->setCheckable(true);
  b->setAutoDefault(false);
  b->setStyleSheet(
      QStringLiteral(
          "QPushButton{border:1px solid %1;border-radius:8px;padding:6px 10px;background:transparent;color:%2;}"
          "QPushButton:checked{border:2px solid %3;background:%4;color:%5;font-weight:700;}")
          .arg(ColorScheme::or_(cs.outlineVariant, cs.outline).name(), cs.onSurface.name(), cs.primary.name(),
               ColorScheme::or_(cs.primaryContainer, cs.surface).name(),
               ColorScheme::or_(cs.onPrimaryContainer, cs.onSurface).name()));
}

QHBoxLayout* buttonRow(QVBoxLayout* column) {
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addStretch(1);
  column->addSpacing(8);
  column->addLayout(row);
  return row;
}

AnswerRow answerRow(QVBoxLayout* column, QWidget* owner, const QString& answer, const QString& name, bool danger) {
  auto* row = buttonRow(column);
  auto* cancel = flat(settingsSharedTexts(l10n::stringsFor(owner)).cancel(), QStringLiteral("cancel"), owner);
  auto* ok = filled(answer, name, owner, danger);
  row->addWidget(cancel);
  row->addWidget(ok);
  return {cancel, ok};
}

QVBoxLayout* scrollBody(QVBoxLayout* column, QWidget* owner, QScrollArea** area) {
  auto* scroll = new QScrollArea(owner);
  scroll->setObjectName(QStringLiteral("sheetScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("sheetContent"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 8, 16, 16);
  v->setSpacing(4);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
  if (area) *area = scroll;
  return v;
}

QWidget* colorSwatches(QWidget* parent, const QString& name, std::optional<long long> current,
                       std::function<void(std::optional<long long>)> chosen) {
  static constexpr long long kSwatches[] = {0xFFFFF59D, 0xFFFFCC80, 0xFFEF9A9A, 0xFFF8BBD0, 0xFFCE93D8,
                                            0xFF90CAF9, 0xFF80DEEA, 0xFFA5D6A7, 0xFFE0E0E0};
  const ColorScheme& cs = schemeInForce();
  auto* box = new QWidget(parent);
  box->setObjectName(name);
  auto* flow = new FlowLayout(box, 8);
  auto swatch = [&](std::optional<long long> value, const QString& key) {
    auto* b = new QToolButton(box);
    b->setObjectName(name + QLatin1Char('-') + key);
    b->setFixedSize(32, 32);
    const bool on = value == current;
    const QColor fill = value ? QColor::fromRgba(static_cast<QRgb>(*value)) : cs.surface;
    if (!value) b->setIcon(tallyIcon(TallyGlyph::block, cs.onSurfaceVariant, 18));
    b->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:%2px solid %3;border-radius:16px;}")
            .arg(fill.name(), on ? QStringLiteral("3") : QStringLiteral("1"), (on ? cs.primary : cs.outline).name()));
    QObject::connect(b, &QToolButton::clicked, box, [chosen, value] { chosen(value); });
    flow->addWidget(b);
  };
  swatch(std::nullopt, QStringLiteral("none"));
  for (int i = 0; i < 9; ++i) swatch(kSwatches[i], QString::number(i));
  return box;
}

}  // namespace tallyprompt
