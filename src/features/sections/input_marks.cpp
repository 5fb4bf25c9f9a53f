#include "features/sections/input_marks.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/field_marks.h"
#include "core/widgets/number_field.h"
#include "features/sections/fraction_field.h"

#include <QFrame>
#include <QLineEdit>

namespace inputmarks {

namespace {

const char* const kRuleMark = "_inputMarkRule";

// The error border for the widget's own style sheet, added once.
void giveInvalidLook(QWidget* w) {
  if (w->property(kRuleMark).toBool()) return;
  const QColor error = ColorScheme::or_(schemeInForce().error, QColor(0xB3, 0x26, 0x1E));
  const QString selector =
      qobject_cast<QLineEdit*>(w) ? QStringLiteral("QLineEdit") : QStringLiteral("QFrame#") + w->objectName();
  // A thicker border in the error colour over a tint of it: a field that is only required
  // (a thin error border on some sheets) still reads apart from one that holds no value.
  QColor tint = error;
  tint.setAlpha(26);
  w->setStyleSheet(w->styleSheet() + QStringLiteral("\n%1[invalid=\"true\"] { border: 2px solid %2; background: %3; }")
                                         .arg(selector, error.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
  w->setProperty(kRuleMark, true);
}

QWidget* target(QWidget* field) {
  if (auto* f = qobject_cast<FractionalAwareTextField*>(field)) return f->edit();
  return field;
}

}  // namespace

void mark(QWidget* field, const QString& why) {
  QWidget* w = field ? target(field) : nullptr;
  if (!w) return;
  giveInvalidLook(w);
  field_marks::markInvalid(w, why);
}

void clear(QWidget* field) {
  if (QWidget* w = field ? target(field) : nullptr) field_marks::clear(w);
}

void apply(QWidget* root, const QHash<QString, QString>& marks) {
  if (!root) return;
  QHash<QString, QString> left = marks;
  for (auto* f : root->findChildren<FractionalAwareTextField*>()) {
    // A refusal that stands ("-3" in a mud weight) keeps its mark and says its own reason.
    if (const auto* nf = qobject_cast<const NumberField*>(f->edit()); nf && !nf->refusal().isEmpty()) {
      mark(f, nf->refusal());
      continue;
    }
    const auto it = left.constFind(f->objectName());
    if (it != left.constEnd()) {
      mark(f, *it);
    } else {
      clear(f);
    }
  }
  // Value boxes of the cards: "<card>/<box>", the card being the nearest named ancestor
  // that makes the key.
  for (auto* box : root->findChildren<QFrame*>()) {
    if (box->objectName().isEmpty()) continue;
    QString key;
    for (QWidget* up = box->parentWidget(); up && up != root->parentWidget(); up = up->parentWidget()) {
      const QString k = up->objectName() + QLatin1Char('/') + box->objectName();
      if (!up->objectName().isEmpty() && left.contains(k)) {
        key = k;
        break;
      }
    }
    if (!key.isEmpty()) mark(box, left.value(key));
    else if (field_marks::isMarkedInvalid(box)) clear(box);
  }
}

}  // namespace inputmarks
