#include "features/formulas/screens/formula_screens.h"

#include "core/diagnostics/detached_task.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigator.h"
#include "core/runtime/delay.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"
#include "core/units/pressure_gradient.h"
#include "core/units/unit_text.h"
#include "core/units/units_controller.h"
#include "core/utils/number_parser.h"
#include "core/utils/number_text.h"
#include "core/utils/size_text.h"
#include "core/widgets/number_field.h"
#include "core/widgets/page_bar.h"
#include "features/formulas/models/formula_texts.h"
#include "features/formulas/models/formula_units.h"
#include "features/shared/help/screen_help.h"
#include "l10n/formula_screens_texts.h"
#include "l10n/screen_help_texts.h"
#include "l10n/shared_views_texts.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/back_button.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The app bar of both screens: a back button when there is a page to go back to, the
// centred title and the actions.
QWidget* appBar(QWidget* screen, const QString& title, QWidget* action) {
  auto* bar = new QWidget(screen);
  auto* row = appBarRow(bar);
  row->addWidget(new BackButton(screen, bar));
  auto* label = new QLabel(title, bar);
  label->setAlignment(Qt::AlignCenter);
  row->addWidget(label, 1);
  if (action) {
    row->addWidget(action);
  } else {
    row->addSpacing(BackButton::kSize);
  }
  return bar;
}

QString hex(const QColor& c) { return c.name(QColor::HexArgb); }

// A card that runs an action when clicked.
class TapCard : public QFrame {
 public:
  TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

QLabel* wrapped(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (name) l->setObjectName(name);
  return l;
}

QLabel* bold(const QString& text, int px, QWidget* parent, const char* name = nullptr) {
  auto* l = wrapped(text, parent, name);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A box of the detail page (tinted by the screen): a bold caption over a text that wraps.
QFrame* captionedBox(QWidget* page, const char* name, const QString& caption, const QString& text,
                     const char* textName = nullptr) {
  auto* box = new QFrame(page);
  box->setObjectName(name);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(14, 12, 14, 12);
  col->addWidget(bold(caption, 15, box));
  col->addWidget(wrapped(text, box, textName));
  return box;
}

}  // namespace

// ---- the catalogue --------------------------------------------------------------------------

FormulaDashboardScreen::FormulaDashboardScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("formulaDashboardScreen");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  const AppLocalizations& l = l10n::stringsFor(this);
  v->addWidget(appBar(this, screenHelpTexts(l).tileFormulas(), new ScreenHelpButton(ScreenHelpTopic::formulas)));

  auto* searchRow = new QWidget(this);
  searchRow->setObjectName("formulaSearchRow");
  auto* sr = new QHBoxLayout(searchRow);
  sr->setContentsMargins(16, 12, 16, 8);
  search_ = new QLineEdit(searchRow);
  search_->setObjectName("formulaSearch");
  search_->setPlaceholderText(formulaScreensTexts(l).fmsSearch());
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(40);
  sr->addWidget(search_);
  v->addWidget(searchRow);
  connect(search_, &QLineEdit::textChanged, this, &FormulaDashboardScreen::setQuery);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("formulaList");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* list = new QVBoxLayout(page);
  list->setContentsMargins(16, 8, 16, 16);
  list->setSpacing(12);
  const auto& table = drillingFormulaTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const DrillingFormula* f = &table[i];
    auto* card = new TapCard([this, f] { FormulaDetailScreen::open(this, *f); }, page);
    card->setObjectName(QStringLiteral("formulaCard:%1").arg(i + 1));
    card->setProperty("card", true);
    const QString title = shownFormulaTitle(l, *f);
    card->setAccessibleName(title);
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(16, 14, 16, 14);
    c->setSpacing(6);
    c->addWidget(bold(title, 18, card));
    c->addWidget(wrapped(shownFormulaDescription(l, *f), card));
    auto* expr = wrapped(shownFormulaExpression(l, *f), card, "formulaExpression");
    expr->setContentsMargins(10, 8, 10, 8);
    c->addWidget(expr);
    list->addWidget(card);
    cards_ << card;
  }
  list->addStretch();
  scroll->setWidget(page);
  v->addWidget(scroll, 1);
  restyle();
}

void FormulaDashboardScreen::setQuery(const QString& query) {
  if (search_->text() != query) search_->setText(query);  // comes back here through textChanged
  query_ = query;
  const QString q = query.toLower();
  const auto& table = drillingFormulaTable();
  const AppLocalizations& l = l10n::stringsFor(this);
  // The English texts match as well as the shown ones: crews search by the words they know.
  for (int i = 0; i < cards_.size(); ++i) {
    const DrillingFormula& f = table[static_cast<size_t>(i)];
    const auto has = [&q](const QString& text) { return text.toLower().contains(q); };
    cards_[i]->setVisible(q.isEmpty() || has(f.title) || has(f.description) || has(shownFormulaTitle(l, f)) ||
                          has(shownFormulaDescription(l, f)));
  }
}

QList<const DrillingFormula*> FormulaDashboardScreen::listed() const {
  QList<const DrillingFormula*> out;
  for (int i = 0; i < cards_.size(); ++i)
    if (!cards_[i]->isHidden()) out << &drillingFormulaTable()[static_cast<size_t>(i)];
  return out;
}

void FormulaDashboardScreen::restyle() {
  const ColorScheme& s = schemeInForce();
  for (QFrame* card : cards_)
    if (auto* e = card->findChild<QLabel*>("formulaExpression")) {
      e->setStyleSheet(QStringLiteral("QLabel { border-radius: 8px; }"));
      setStyleColour(e, "tint", s.primary, 10);
      setStyleColour(e, "tone", s.primary, 100);
    }
}

void FormulaDashboardScreen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) restyle();
  QWidget::changeEvent(e);
}

// ---- the calculator -------------------------------------------------------------------------

FormulaDetailScreen::FormulaDetailScreen(DrillingFormula formula, FormulaValues initial, QWidget* parent)
    : QWidget(parent), formula_(std::move(formula)), initial_(std::move(initial)), variables_(formula_.variables()) {
  setObjectName("formulaDetailScreen");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  const AppLocalizations& l = l10n::stringsFor(this);
  v->addWidget(appBar(this, formulaScreensTexts(l).fmsCalculate(), nullptr));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget;
  auto* p = new QVBoxLayout(page);
  p->setContentsMargins(20, 16, 20, 24);
  p->setSpacing(12);
  p->addWidget(bold(shownFormulaTitle(l, formula_), 22, page, "formulaTitle"));
  p->addWidget(wrapped(shownFormulaDescription(l, formula_), page, "formulaDescription"));

  if (formula_.hasExample()) {
    QFrame* box =
        captionedBox(page, "formulaExample", formulaScreensTexts(l).fmsExample(), shownFormulaExample(l, formula_));
    p->addWidget(box);
    tinted_ << box;
  }

  QFrame* formulaBox = captionedBox(page, "formulaBox", formulaScreensTexts(l).fmsFormula(),
                                    shownFormulaExpression(l, formula_), "formulaExpression");
  p->addWidget(formulaBox);
  tinted_ << formulaBox;

  if (!UnitsController::instance().isApi()) {
    auto* note = wrapped(sharedViewsTexts(l).formulaUnitsNote(), page, "formulaUnitsNote");
    note->setProperty("role", "bodySmall");
    p->addWidget(note);
    const auto printed = PressureGradient::printedHydrostatic(PressureGradient::currentRule());
    if (formula_.title.startsWith(QStringLiteral("Hydrostatic Pressure")) && printed) {
      auto* line =
          wrapped(sharedViewsTexts(l).formulaPrintedOn() + QLatin1Char('\n') + *printed, page, "formulaPrintedOn");
      line->setProperty("role", "bodySmall");
      p->addWidget(line);
    }
  }

  p->addSpacing(4);
  p->addWidget(bold(formulaScreensTexts(l).fmsInputs(), 17, page));
  for (const QString& name : variables_) {
    // On the reading side even when the name is Latin ("TVD (ft)" beside Arabic captions).
    const QString label = SizeText::readingSide(FormulaUnits::label(shownFormulaVariable(l, name)));
    auto* caption = wrapped(label, page);
    NumberFieldOptions o;
    o.decoration.label = label;
    o.isSigned = true;
    o.onChanged = [this](const QString&) { recalculate(); };
    auto* field = new NumberField(o, page);
    field->setObjectName(QStringLiteral("formulaInput:") + name);
    field->setMinimumHeight(40);
    caption->setBuddy(field);
    p->addWidget(caption);
    p->addWidget(field);
    fields_ << field;
  }

  auto* card = new QFrame(page);
  card->setObjectName("formulaResultCard");
  auto* rc = new QVBoxLayout(card);
  rc->setContentsMargins(18, 16, 18, 16);
  auto* heading = bold(formulaScreensTexts(l).fmsResult(), 13, card);
  heading->setObjectName("formulaResultHeading");
  rc->addWidget(heading);
  resultLabel_ = bold(QString(), 26, card, "formulaResult");
  resultLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rc->addWidget(resultLabel_);
  p->addSpacing(8);
  p->addWidget(card);
  tinted_ << card;
  p->addStretch();
  scroll->setWidget(page);
  v->addWidget(scroll, 1);
  resultLabel_->setText(SizeText::readingSide(SizeText::figure(resultText())));
  restyle();
}

FormulaDetailScreen::~FormulaDetailScreen() = default;

NumberField* FormulaDetailScreen::field(const QString& variable) const {
  const int i = variables_.indexOf(variable);
  return i < 0 ? nullptr : fields_[i];
}

QString FormulaDetailScreen::resultText() const {
  if (!result_ || !std::isfinite(*result_)) return QStringLiteral("\u2014");
  const double shown = FormulaUnits::fromFormula(*result_, formula_.title);
  if (!std::isfinite(shown)) return QStringLiteral("\u2014");
  QString text = QString::number(shown, 'f', 4);
  if (text.startsWith(u'-') && QString::number(std::abs(shown), 'f', 4).toDouble() == 0) text.remove(0, 1);
  if (const auto symbol = FormulaUnits::resultSymbol(formula_.title)) text += QLatin1Char(' ') + *symbol;
  return text;
}

void FormulaDetailScreen::recalculate() {
  QHash<QString, double> values;
  for (int i = 0; i < variables_.size(); ++i) {
    const double typed = NumberParser::parse(fields_[i]->text()).value_or(0.0);
    values.insert(variables_[i], FormulaUnits::toFormula(typed, variables_[i]));
  }
  result_ = formula_.calculate(values);
  resultLabel_->setText(SizeText::readingSide(SizeText::figure(resultText())));
}

QString FormulaDetailScreen::initialText(double value, bool converted) {
  if (converted) return UnitFormat::fieldText(value);
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
    return QString::number(static_cast<long long>(value));
  return numtext::shortest(value);
}

void FormulaDetailScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (filling_ || initial_.empty()) return;
  filling_ = true;
  QPointer<FormulaDetailScreen> self(this);
  // After the first frame: the first value 250 ms after the screen appears.
  startDetached(
      [self]() -> QCoro::Task<void> {
        if (self) co_await self->fillInitial();
      },
      QStringLiteral("Formulas"));
}

QCoro::Task<void> FormulaDetailScreen::fillInitial() {
  QPointer<FormulaDetailScreen> self(this);
  const FormulaValues entries = initial_;
  for (const auto& [name, value] : entries) {
    co_await delay(kFillInterval);
    if (!self) co_return;
    const int i = variables_.indexOf(name);
    if (i < 0) continue;
    const bool converted = FormulaUnits::converts(name);
    const double shown = converted ? FormulaUnits::fromFormula(value, name) : value;
    fields_[i]->controller()->setText(initialText(shown, converted));
    recalculate();
  }
}

void FormulaDetailScreen::restyle() {
  const ColorScheme& s = schemeInForce();
  for (QWidget* w : tinted_) {
    const QString name = w->objectName();
    if (name == "formulaExample") {
      setStyleProperty(w, "surface", "accent-amber");  // its labels take the colour that reads on it
      w->setStyleSheet(QStringLiteral("QFrame#formulaExample { border-radius: 12px; }"));
    } else if (name == "formulaBox") {
      w->setStyleSheet(QStringLiteral("QFrame#formulaBox { background: %1; border-radius: 12px; }"
                                      " QLabel#formulaExpression { color: %2; font-size: 16px; }")
                           .arg(hex(withOpacity(s.primary, 8)), hex(s.primary)));
    } else if (name == "formulaResultCard") {
      // The scheme's primary is a pale blue in the dark theme, the brightest box on a dark
      // page: there the card takes the primary container, as the other result cards do.
      const bool dark = s.surface.lightness() < 128;
      setStyleProperty(w, "surface", dark ? "primaryContainer" : "primary");  // labels read on it
      w->setStyleSheet(QStringLiteral("QFrame#formulaResultCard { border-radius: 16px; }"));
    }
  }
}

void FormulaDetailScreen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) restyle();
  QWidget::changeEvent(e);
}

void FormulaDetailScreen::open(QWidget* from, const DrillingFormula& formula, FormulaValues initial) {
  Navigator* nav = Navigator::of(from);
  if (!nav) return;
  auto route = std::make_unique<Route>(RouteSettings{QStringLiteral("/formulas/detail"), {}},
                                       new FormulaDetailScreen(formula, std::move(initial)));
  startDetached(nav->push(std::move(route)), QStringLiteral("Navigation"));
}

void registerFormulaScreens() {
  AppRoutes::registerScreen(QStringLiteral("/formulas"),
                            [](const RouteSettings&) { return new FormulaDashboardScreen; });
}
