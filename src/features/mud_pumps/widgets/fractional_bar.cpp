#include "features/mud_pumps/widgets/fractional_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>

const QStringList& FractionalBar::fractions() {
  static const QStringList f{"1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8"};
  return f;
}

QString FractionalBar::apply(const QString& text, const QString& f) {
  static const QRegularExpression pattern(QStringLiteral(R"(^(\d*\.?\d*)?([\s-]*)?(\d+\/\d+)?$)"));
  const QString t = text.trimmed();
  if (t.isEmpty()) return f;
  const auto m = pattern.match(t);
  if (m.hasMatch()) {
    const QString number = m.captured(1);
    return number.isEmpty() ? f : number + QLatin1Char(' ') + f;
  }
  return t + QLatin1Char(' ') + f;
}

FractionalBar::FractionalBar(QLineEdit* field, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fraction_bar_") + field->objectName());
  setFixedHeight(40);  // the chips; a scroll bar, when the row does not fit, comes below them
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  for (const QString& f : fractions()) {
    auto* chip = new QPushButton(f, strip);
    QString name = f;
    chip->setObjectName(QStringLiteral("fraction_") + field->objectName() + QLatin1Char('_') +
                        name.replace(QLatin1Char('/'), QLatin1Char('_')));
    chip->setProperty("tonal", true);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setStyleSheet(QStringLiteral("padding: 4px 12px; border-radius: 14px;"));
    chip->setMinimumHeight(30);
    connect(chip, &QPushButton::clicked, field, [field, f] {
      const QString next = apply(field->text(), f);
      field->setText(next);
      field->setCursorPosition(static_cast<int>(next.size()));
    });
    row->addWidget(chip);
  }
  row->addStretch();
  scroll->setWidget(strip);
  outer->addWidget(scroll);
}
