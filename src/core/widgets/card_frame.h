#pragma once

#include <QFrame>
#include <QMargins>
#include <QString>

#include <utility>

// A card: a frame the application style sheet draws by its "card" property, named `name`,
// and the layout its content stands in (a QVBoxLayout for a column, a QHBoxLayout for a
// row), `margins` in from the card's edges, its items `spacing` apart.
template <class Layout>
std::pair<QFrame*, Layout*> cardFrame(QWidget* parent, const QString& name, const QMargins& margins, int spacing) {
  auto* card = new QFrame(parent);
  card->setObjectName(name);
  card->setProperty("card", true);
  auto* layout = new Layout(card);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return {card, layout};
}
