#include "features/tallies/widgets/item_row_texts.h"

#include "features/tallies/models/string_item.h"
#include "features/tallies/widgets/tally_parts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

using namespace tallyui;

QVBoxLayout* itemRowTexts(QWidget* line, const QString& prefix, const QString& first, const StringItem& item, int width,
                          const ColorScheme& cs) {
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  auto* top = label(line, prefix + QStringLiteral("-line"), 13, 500);
  top->setText(QFontMetrics(top->font()).elidedText(first, Qt::ElideRight, width));
  texts->addWidget(top);
  QStringList second;
  for (const QString& t : {item.serial, item.remarks})
    if (!t.isEmpty()) second << t;
  if (!second.isEmpty()) {
    auto* sub = label(line, prefix + QStringLiteral("-sub"), 12, 400, muted(cs));
    sub->setText(QFontMetrics(sub->font()).elidedText(second.join(QStringLiteral(" \u00B7 ")), Qt::ElideRight, width));
    texts->addWidget(sub);
  }
  return texts;
}
