// The live trip sheet's top part: the header (operation, tally, view switch, sheet buttons,
// trip tank) and the banners (alarm, tank warning, string problems, recalculation).

#include "agent/bridge/agent_fill_notifier.h"
#include "core/sheet_grid/sheet_zoom.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/units/unit_text.h"
#include "core/utils/size_text.h"
#include "core/widgets/app_feedback.h"
#include "core/widgets/clear_layout.h"
#include "core/widgets/flow_layout.h"
#include "features/trip_sheet/controllers/trip_controller.h"
#include "features/trip_sheet/grid/trip_grid_source.h"
#include "features/trip_sheet/screens/add_trip_component_screen.h"
#include "features/trip_sheet/screens/live_trip_sheet_screen.h"
#include "features/trip_sheet/services/trip_string_import.h"
#include "features/trip_sheet/widgets/trip_dialog.h"
#include "features/trip_sheet/widgets/trip_entry_table.h"
#include "features/trip_sheet/widgets/trip_tank_view.h"
#include "features/trip_sheet/widgets/trip_words.h"
#include "l10n/assistant_answers_texts.h"
#include "l10n/format_ribbon_texts.h"
#include "l10n/trip_sheets_texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString css(const QColor& c) { return c.name(QColor::HexArgb); }

QFrame* band(const QString& key, const QColor& fill, int padV = 8) {
  auto* f = new QFrame;
  f->setObjectName(key);
  f->setAutoFillBackground(true);
  // Object names hold dots, which a style sheet's id selector must escape.
  QString id = key;
  id.replace(QLatin1Char('.'), QStringLiteral("\\."));
  f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(id, css(fill)));
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(16, padV, 16, padV);
  v->setSpacing(6);
  return f;
}

QLabel* inked(const QString& text, const QColor& ink, double points, bool bold, QFont::Weight weight = QFont::Normal) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  QFont f = l->font();
  f.setPointSizeF(points * 0.75);
  f.setWeight(bold ? QFont::Bold : weight);
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, ink);
  l->setPalette(p);
  return l;
}

QToolButton* glyph(const QString& key, const QString& text, const QColor& ink, const QString& tip) {
  auto* b = new QToolButton;
  b->setObjectName(key);
  b->setText(text);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 20px; border: none; padding: 2px 6px; }").arg(css(ink)));
  return b;
}

// The header's level box: the level now in barrels, or "Tap to enter".
QPushButton* valueBox(const QString& key, std::optional<double> value, const QString& empty) {
  const ColorScheme& cs = schemeInForce();
  auto* b = new QPushButton(value ? UnitText::figure(tripNum(*value, 1), QStringLiteral("bbl")) : empty);
  b->setObjectName(key);
  b->setFixedWidth(110);
  b->setCursor(Qt::PointingHandCursor);
  const QColor fill = value ? AppColorScheme::accentContainer(cs, AppAccent::green) : ColorScheme::or_(cs.surfaceContainerLowest, cs.surface);
  const QColor ink = value ? AppColorScheme::onAccentContainer(cs, AppAccent::green) : ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                  " padding: 8px; font-size: 14px; font-weight: %4; text-align: left; }")
                       .arg(css(fill), css(ink), css(ColorScheme::or_(cs.outlineVariant, cs.outline)), value ? "700" : "400"));
  return b;
}

}  // namespace

QString LiveTripSheetScreen::tankText(const AppLocalizations& s, const TripTankWarning& w) {
  const QString a = tripNum(w.level, 1), b = tripNum(w.limit, 1);
  QString text;
  switch (w.kind) {
    case TripTankWarningKind::belowEmpty: text = tripSheetsTexts(s).tripTankBelowEmpty(a, b); break;
    case TripTankWarningKind::aboveFull: text = tripSheetsTexts(s).tripTankAboveFull(a, b); break;
    case TripTankWarningKind::nextEmpties: text = tripSheetsTexts(s).tripTankNextEmpties(a, b); break;
    case TripTankWarningKind::nextOverflows: text = tripSheetsTexts(s).tripTankNextOverflows(a, b); break;
  }
  text = UnitText::inMessage(text, a, QStringLiteral("bbl"));
  return UnitText::inMessage(text, b, QStringLiteral("bbl"));
}

QWidget* LiveTripSheetScreen::header() {
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& s = strings();
  auto* h = band(QStringLiteral("trip.header"), ColorScheme::or_(cs.surfaceContainerLow, cs.surface));
  h->layout()->setSpacing(8);

  auto* first = new QWidget;
  auto* firstRow = new FlowLayout(first, 16);
  const QString dir = controller_.currentDirection() == TripDirection::pooh ? QStringLiteral("POOH") : QStringLiteral("RIH");
  auto* op = new QPushButton(tripSheetsTexts(s).tripOperationLine(dir, tripModeLabel(s, controller_.currentMode())) + QStringLiteral("  \u270E"));
  op->setObjectName(QStringLiteral("trip.operation"));
  op->setCursor(Qt::PointingHandCursor);
  op->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 700; padding: 4px 0; text-align: left; }")
                        .arg(css(cs.onSurface)));
  connect(op, &QPushButton::clicked, this, [this] { run(operationDialog()); });
  firstRow->addWidget(op);
  auto* tally = new QLabel(tripSheetsTexts(s).tripTotalTally(std::max(0, controller_.trip()->rows.size() - 1)));
  tally->setObjectName(QStringLiteral("trip.totalTally"));
  firstRow->addWidget(tally);
  firstRow->addWidget(viewSwitch());
  h->layout()->addWidget(first);

  buttonsHost_ = new QWidget;
  auto* hostBox = new QVBoxLayout(buttonsHost_);
  hostBox->setContentsMargins(0, 0, 0, 0);
  hostBox->addWidget(sheetButtons());
  h->layout()->addWidget(buttonsHost_);
  h->layout()->addWidget(tankRow());
  return h;
}

void LiveTripSheetScreen::rebuildButtons() {
  if (!buttonsHost_) return;
  QLayout* box = buttonsHost_->layout();
  clearLayout(box);
  box->addWidget(sheetButtons());
}

QWidget* LiveTripSheetScreen::viewSwitch() {
  const AppLocalizations& s = strings();
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("trip.view"));
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* group = new QButtonGroup(w);
  const ColorScheme& cs = schemeInForce();
  const QString style = QStringLiteral(
                            "QPushButton { background: transparent; color: %1; border: 1px solid %2; padding: 6px 12px; border-radius: 0; }"
                            "QPushButton:checked { background: %3; color: %4; }")
                            .arg(css(cs.onSurface), css(cs.outline), css(ColorScheme::or_(cs.secondaryContainer, cs.primaryContainer)),
                                 css(ColorScheme::or_(cs.onSecondaryContainer, cs.onSurface)));
  auto add = [&](TripView v, const QString& key, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(key);
    b->setCheckable(true);
    b->setChecked(view_ == v);
    b->setStyleSheet(style);
    group->addButton(b);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, v] { setView(v); });
  };
  add(TripView::entry, QStringLiteral("trip.view.entry"), QStringLiteral("\u270E ") + tripSheetsTexts(s).tripViewEntry());
  add(TripView::edit, QStringLiteral("trip.view.edit"), QStringLiteral("\u25A6 ") + formatRibbonTexts(s).fmtRibbon());
  return w;
}

QWidget* LiveTripSheetScreen::sheetButtons() {
  const AppLocalizations& s = strings();
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("trip.sheetButtons"));
  auto* row = new FlowLayout(w, 8);
  row->addWidget(rowsColsMenu());
  row->addWidget(rowActionsMenu());
  auto* clear = tripui::outlined(QStringLiteral("\u21BB ") + tripSheetsTexts(s).tripClearSheet());
  clear->setObjectName(QStringLiteral("trip.clearSheet"));
  connect(clear, &QPushButton::clicked, this, [this] { run(clearSheet()); });
  row->addWidget(clear);
  if (view_ == TripView::entry) row->addWidget(new SheetZoomButtons(entryZoom()));
  auto* more = tripui::outlined(tripSheetsTexts(s).tripMoreColumns());
  more->setObjectName(QStringLiteral("trip.moreCols"));
  more->setCheckable(true);
  more->setChecked(controller_.trip()->entryMore);
  const ColorScheme& cs = schemeInForce();
  more->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; color: %2; }")
                          .arg(css(ColorScheme::or_(cs.secondaryContainer, cs.primaryContainer)),
                               css(ColorScheme::or_(cs.onSecondaryContainer, cs.onSurface))));
  connect(more, &QPushButton::toggled, this, [this](bool on) { controller_.setEntryMore(on); });
  row->addWidget(more);
  return w;
}

QWidget* LiveTripSheetScreen::tankRow() {
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& s = strings();
  const TripDocumentP& d = controller_.trip();
  auto* w = new QWidget;
  auto* row = new FlowLayout(w, 16);
  const QColor indigo = AppColorScheme::accent(cs, AppAccent::indigo);

  auto* choice = new QWidget;
  auto* c = new QHBoxLayout(choice);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(6);
  c->addWidget(inked(tripSheetsTexts(s).tripActiveTankColon(), indigo, 14, true));
  auto* tanks = new QComboBox;
  tanks->setObjectName(QStringLiteral("trip.tankChoice"));
  for (const TripTank& t : d->tripTanks) tanks->addItem(t.name, t.id);
  tanks->setCurrentIndex(std::max(0, tanks->findData(d->activeTripTank().id)));
  connect(tanks, &QComboBox::activated, this, [this, tanks](int i) { controller_.setActiveTripTank(tanks->itemData(i).toString()); });
  c->addWidget(tanks);
  auto* edit = glyph(QStringLiteral("trip.editTank"), QStringLiteral("\u2699"), AppColorScheme::accent(cs, AppAccent::blue), tripSheetsTexts(s).tripEditTank());
  connect(edit, &QToolButton::clicked, this, [this] { run(tankSettingsDialog(controller_.activeTripTank())); });
  c->addWidget(edit);
  auto* add = glyph(QStringLiteral("trip.addTank"), QStringLiteral("+"), AppColorScheme::accent(cs, AppAccent::green), tripSheetsTexts(s).tripAddTank());
  connect(add, &QToolButton::clicked, this, [this] { run(tankSettingsDialog(std::nullopt)); });
  c->addWidget(add);
  row->addWidget(choice);

  auto* level = new QWidget;
  auto* l = new QHBoxLayout(level);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(8);
  std::vector<TripStatus> statuses;
  for (const TripRowResult& r : controller_.results()) statuses.push_back(r.status);
  const auto now = controller_.tankLevelNow();
  l->addWidget(new TripTankView(d->activeTripTank(), now, tripAlarm(statuses), [this] { tankTap(); }));
  l->addWidget(inked(tripSheetsTexts(s).tripTankLevelColon(), indigo, 14, true));
  auto* box = valueBox(QStringLiteral("trip.tt.0"), now, tripSheetsTexts(s).tripTapToEnter());
  connect(box, &QPushButton::clicked, this, [this] { tankTap(); });
  l->addWidget(box);
  bool later = false;
  for (int i = 1; i < d->rows.size() && !later; ++i) later = d->rows[i]->tripTank.has_value();
  if (d->rows.size() >= 2 && d->rows[0]->tripTank && !later) {
    if (!controller_.reZeroOf(0)) {
      auto* rz = glyph(QStringLiteral("trip.rezero.0"), QStringLiteral("\u21BB"), AppColorScheme::accent(cs, AppAccent::blue), tripSheetsTexts(s).tripReZero());
      connect(rz, &QToolButton::clicked, this, [this] { run(reZeroDialog(0)); });
      l->addWidget(rz);
    } else {
      auto* clear = glyph(QStringLiteral("trip.rezeroClear.0"), QStringLiteral("\u2715"), cs.error, tripSheetsTexts(s).tripClearReZero());
      connect(clear, &QToolButton::clicked, this, [this] { controller_.clearReZero(0); });
      l->addWidget(clear);
    }
  }
  row->addWidget(level);
  return w;
}

void LiveTripSheetScreen::tankTap() {
  if (controller_.hasRowReadings()) run(tankLevelDialog());
  else run(readingDialog(0));
}

QWidget* LiveTripSheetScreen::alarmBanner() {
  const TripSummary sum = controller_.summary();
  if (sum.status != TripStatus::losses && sum.status != TripStatus::gainSwab) return nullptr;
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& s = strings();
  const QColor ink = ColorScheme::or_(cs.onError, Qt::white);
  auto* b = band(QStringLiteral("trip.alarm"), cs.error, 12);
  auto* title = new QWidget;
  auto* t = new QHBoxLayout(title);
  t->setContentsMargins(0, 0, 0, 0);
  t->setSpacing(8);
  t->addWidget(inked(QStringLiteral("\u26A0"), ink, 28, false));
  t->addWidget(inked(tripStatusLabel(s, sum.status), ink, 18, true), 1);
  b->layout()->addWidget(title);
  const QString x = tripNum(sum.netDiscrepancy, 2);
  const QString text = sum.status == TripStatus::losses ? tripSheetsTexts(s).tripAlarmLosses(x) : tripSheetsTexts(s).tripAlarmGain(x);
  auto* line = inked(UnitText::inMessage(text, x, QStringLiteral("bbl")), ink, 14, false, QFont::Medium);
  line->setObjectName(QStringLiteral("trip.alarm.text"));
  b->layout()->addWidget(line);
  auto* wrap = new QWidget;
  auto* v = new QVBoxLayout(wrap);
  v->setContentsMargins(0, 0, 0, 8);
  v->addWidget(b);
  return wrap;
}

QWidget* LiveTripSheetScreen::tankStrip() {
  const auto warning = controller_.tankWarning();
  if (!warning) return nullptr;
  const ColorScheme& cs = schemeInForce();
  const QColor ink = cs.dark ? QColor(0xFF111111) : QColor(Qt::white);
  auto* strip = new QFrame;
  strip->setObjectName(QStringLiteral("trip.tankWarning"));
  strip->setStyleSheet(QStringLiteral("QFrame#trip\\.tankWarning { background: %1; border-radius: 10px; }")
                           .arg(css(AppColorScheme::accentFill(cs, AppAccent::orange))));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  row->addWidget(inked(QStringLiteral("\u2248"), ink, 20, true));
  auto* text = inked(tankText(strings(), *warning), ink, 15, true);
  text->setObjectName(QStringLiteral("trip.tankWarning.text"));
  row->addWidget(text, 1);
  auto* lit = new AgentHighlight(QStringLiteral("tank.level"), strip, 10);
  auto* wrap = new QWidget;
  auto* v = new QVBoxLayout(wrap);
  v->setContentsMargins(0, 0, 0, 8);
  v->addWidget(lit);
  return wrap;
}

QWidget* LiveTripSheetScreen::problemsBanner() {
  const ColorScheme& cs = schemeInForce();
  const AppLocalizations& s = strings();
  const TripDocumentP& d = controller_.trip();
  std::vector<std::pair<int, QStringList>> listed;
  for (int i = 0; i < d->components.size(); ++i) {
    const QStringList lines = tripProblemLines(s, *d->components[i]);
    if (!lines.isEmpty()) listed.emplace_back(i, lines);
  }
  bool offer = false;
  if (d->sourceString()) {
    offer = d->oldImport;
    for (const TripComponentP& c : d->components)
      offer = offer || (c->kind == TripComponentKind::bha && c->unit != TripUnit::tool && c->source.startsWith(QStringLiteral("tally:")));
  }
  if (listed.empty() && !offer) return nullptr;
  auto* b = band(QStringLiteral("trip.problems"), AppColorScheme::warningContainer(cs));
  const QColor ink = AppColorScheme::onAccentContainer(cs, AppAccent::orange);
  for (const auto& [index, lines] : listed) {
    auto* row = new QWidget;
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    r->addWidget(inked(QStringLiteral("\u2139"), ink, 18, false), 0, Qt::AlignTop);
    r->addWidget(inked(lines.join(QLatin1Char('\n')), ink, 14, false, QFont::DemiBold), 1);
    auto* fix = tripui::flat(tripSheetsTexts(s).tripSetPipe());
    fix->setObjectName(QStringLiteral("trip.setPipe.") + QString::number(index));
    fix->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(css(ink)));
    const int at = index;
    connect(fix, &QPushButton::clicked, this, [this, at] { run(setPipe(at)); });
    r->addWidget(fix);
    b->layout()->addWidget(row);
  }
  if (offer) {
    auto* update = tripui::flat(QStringLiteral("\u21C4 ") + tripSheetsTexts(s).tripUpdateFromString());
    update->setObjectName(QStringLiteral("trip.updateFromString"));
    update->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(css(AppColorScheme::onWarningContainer(cs))));
    connect(update, &QPushButton::clicked, this, [this] { run(updateFromString()); });
    static_cast<QVBoxLayout*>(b->layout())->addWidget(update, 0, Qt::AlignRight);
  }
  auto* wrap = new QWidget;
  auto* v = new QVBoxLayout(wrap);
  v->setContentsMargins(0, 0, 0, 8);
  v->addWidget(b);
  return wrap;
}

QWidget* LiveTripSheetScreen::recalculatedNotice() {
  const auto& from = controller_.trip()->recalculatedFrom;
  if (!from) return nullptr;
  const ColorScheme& cs = schemeInForce();
  auto* b = band(QStringLiteral("trip.recalculated"), AppColorScheme::infoContainer(cs));
  b->layout()->addWidget(inked(tripSheetsTexts(strings()).tripRecalculated(*from), AppColorScheme::onInfoContainer(cs), 14, false));
  return b;
}

QCoro::Task<void> LiveTripSheetScreen::setPipe(int index) {
  QPointer<LiveTripSheetScreen> self(this);
  const TripDocumentP d = controller_.trip();
  if (!d->components.valid(index)) co_return;
  auto editing = AddTripComponentScreen::edit(this, d->components[index]);
  const auto component = co_await editing;
  if (!self || !component) co_return;
  controller_.updateComponent(index, *component);  // a refusal comes back as a sync note
}

QCoro::Task<void> LiveTripSheetScreen::updateFromString() {
  QPointer<LiveTripSheetScreen> self(this);
  const auto name = controller_.trip()->sourceString();
  if (!name) co_return;
  auto reading = TripStringImport::saved();
  const QList<TripSavedString> saved = co_await reading;
  if (!self) co_return;
  for (const TripSavedString& s : saved) {
    if (s.name != *name) continue;
    controller_.replaceString(TripStringImport::components(s.build, *name));
    QPointer<TripController> c(&controller_);
    AppFeedback::showAction(this, tripSheetsTexts(strings()).tripStringReimported(*name), assistantAnswersTexts(strings()).assistantUndo(), [c] {
      if (c) c->undo();
    });
    co_return;
  }
  AppFeedback::showError(this, tripSheetsTexts(strings()).tripStringNotFound(*name));
}
