/*
 * Builds the two chat widgets of a screen task: a progress box while its inputs are collected, and
 * a card for its result. Both are laid out once, in their constructors, from the colour scheme and
 * language in force at that moment, so a new count or result needs a new widget. The card draws a
 * header, the output rows, then formulas and inputs if there are any, and last the two buttons.
 * Outputs pass through a filter and a number format; inputs and formulas go through a freer text
 * form that leaves none out.
 */
#include "features/assistant/task_result_card.h"

#include "agent/bridge/tool_names.h"
#include "core/l10n/app_strings.h"
#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/material_icons.h"
#include "core/utils/json.h"
#include "features/assistant/chat_text.h"
#include "l10n/assistant_answers_texts.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"
#include "l10n/grid_tools_texts.h"
#include "l10n/catalogue_text.h"
#include "l10n/kill_sheet_reports_texts.h"
#include "l10n/report_export_texts.h"
#include "l10n/shared_views_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Keeps the alpha channel, as #AARRGGBB, which Qt style sheets accept.
QString hex(const QColor& c) { return c.name(QColor::HexArgb); }

bool isShownValue(const Json& v) { return v.is_number() || v.is_string(); }

// The words of a figure not known, as a kill-sheet task gives them in English.
const l10n::Text kNotKnown[] = {
    l10n::text<&KillSheetReportsTexts::exNeedsShoeTvd>,    l10n::text<&KillSheetReportsTexts::exNeedsLotPressure>,
    l10n::text<&KillSheetReportsTexts::exNeedsShoeTestMw>, l10n::text<&KillSheetReportsTexts::exNeedsStrength>,
    l10n::text<&KillSheetReportsTexts::exNeedsMudWeight>,  l10n::text<&KillSheetReportsTexts::exNeedsKillMw>,
    l10n::text<&KillSheetReportsTexts::exNotKnown>,
};

// "—" and what the figure needs, in the user's language; empty for a text that is no such words.
QString notKnownText(const QString& value, const AppLocalizations& l) {
  // The whole value must equal one of the English phrases exactly; a phrase with anything added is
  // not recognised and the caller shows it as it came.
  const AppLocalizations& english = AppStrings::english();
  for (const l10n::Text& t : kNotKnown)
    if (value == t(english)) return QStringLiteral("\u2014 ") + t(l);
  return {};
}

QString valueText(const Json& v) {
  if (v.is_number_float()) return resultNumber(v.get<double>());
  // Unsigned comes before integer because the integer test is true for unsigned values too; the
  // other way round, a number above the signed 64-bit range would be read wrongly.
  if (v.is_number_unsigned()) return QString::number(v.get<unsigned long long>());
  if (v.is_number_integer()) return QString::number(v.get<long long>());
  if (v.is_string()) return json::toQ(v.get<std::string>());
  return {};
}

// An input's plain text: reals in the shortest form that reads back, whole ones with ".0".
QString inputText(const Json& v) {
  if (v.is_number_float()) {
    const double d = v.get<double>();
    QString t = QString::number(d, 'g', QLocale::FloatingPointShortest);
    // Marks a real as a real: 12.0 prints as "12" and becomes "12.0", while 0.5 and 1e+30 already
    // show it. Infinity and NaN are left alone, since "inf.0" would mean nothing.
    if (std::isfinite(d) && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
  }
  // Only integers and strings get this far, so the rounding that outputs receive is not applied to
  // inputs.
  if (v.is_number() || v.is_string()) return valueText(v);
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // Null gives an empty text; lists and maps are shown as their JSON.
  return v.is_null() ? QString() : json::dump(v);
}

// One label and value line, used for outputs at normal size and for inputs in the small, paler
// form. The parent must already have its layout direction, as it is read here once.
QWidget* row(const QString& label, const QString& value, bool small, QWidget* parent) {
  const ColorScheme& s = schemeInForce();
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("taskResultRow"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 6);
  h->setSpacing(8);
  auto* l = new QLabel(label, w);
  l->setObjectName(QStringLiteral("taskResultRow.label"));
  l->setWordWrap(true);
  auto* v = new QLabel(value, w);
  v->setObjectName(QStringLiteral("taskResultRow.value"));
  v->setWordWrap(true);
  // Key texts are English even in a right-to-left chat: the sides follow the chat, not the
  // text's own direction.
  const bool rtl = parent ? parent->layoutDirection() == Qt::RightToLeft : false;
  // AlignAbsolute stops Qt from mirroring left and right by itself in a right-to-left layout,
  // which would undo the choice made here.
  l->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  v->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
  const QString color = small ? hex(s.outline) : hex(s.onSurface);
  l->setStyleSheet(QStringLiteral("color:%1;%2").arg(color, small ? QStringLiteral("font-size:9pt") : QString()));
  v->setStyleSheet(
      QStringLiteral("color:%1;font-weight:500;%2").arg(color, small ? QStringLiteral("font-size:9pt") : QString()));
  // Only the label stretches, so it takes the spare width and pushes the value to the far side.
  h->addWidget(l, 1, Qt::AlignTop);
  h->addWidget(v, 0, Qt::AlignTop);
  return w;
}

}  // namespace

// Negative counts are taken as 0, and the total always stays above the count: (5, 5) gives 5 of 6,
// (0, 0) gives 0 of 1, and (-2, 4) gives 0 of 4.
std::pair<int, int> TaskProgressIndicator::counts(int collected, int required) {
  const int c = std::max(collected, 0);
  return {c, std::max(required, c + 1)};
}

QString TaskProgressIndicator::label(const QString& field, const QWidget* context) {
  const AppLocalizations& l = l10n::stringsFor(context);
  // An empty name, whether from an empty field or from the lookup, falls through to the general
  // task label.
  const QString name = field.isEmpty() ? QString() : assistantAnswersTexts(l).vessioFieldName(field.toLower());
  return name.isEmpty() ? assistantPanelTexts(l).vessioTaskLabel() : name;
}

TaskProgressIndicator::TaskProgressIndicator(const QString& field, int collected, int required, TaskProgressState state,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("taskProgress"));
  const ColorScheme& s = schemeInForce();
  const AppLocalizations& l = l10n::stringsFor(this);
  const auto [c, total] = counts(collected, required);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("taskProgressBox"));
  // The id selector keeps the border and background on the box; a bare rule would also reach the
  // labels inside it.
  box->setStyleSheet(QStringLiteral("#taskProgressBox{background:%1;border:1px solid %2;border-radius:10px}")
                         .arg(hex(ColorScheme::or_(s.surfaceContainerHighest, s.surface)), hex(s.outlineVariant)));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 8, 4, 8);
  outer->addWidget(box);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(8);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(box);
  icon->setPixmap(material::pixmap(QStringLiteral("engineering"), s.primary, 16));
  auto* name = new QLabel(label(field, this), box);
  name->setObjectName(QStringLiteral("taskProgress.label"));
  name->setStyleSheet(QStringLiteral("color:%1;font-weight:600").arg(hex(s.primary)));
  auto* count = new QLabel(assistantPanelTexts(l).vessioInputsProgress(c, total), box);
  count->setObjectName(QStringLiteral("taskProgress.count"));
  count->setStyleSheet(QStringLiteral("color:%1;font-size:9pt").arg(hex(s.outline)));
  top->addWidget(icon);
  top->addWidget(name, 1);
  top->addWidget(count);
  v->addLayout(top);
  auto* bar = new QProgressBar(box);
  bar->setObjectName(QStringLiteral("taskProgress.bar"));
  // The same pair feeds the text and the bar, so the two cannot disagree.
  bar->setRange(0, total);
  bar->setValue(c);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  v->addWidget(bar);
  // The extra line appears only while the task is running; in other states the box ends with the
  // bar.
  if (state == TaskProgressState::executing) {
    auto* calc = new QLabel(assistantAnswersTexts(l).vessioKsCalculating(), box);
    calc->setObjectName(QStringLiteral("taskProgress.calculating"));
    v->addWidget(calc);
  }
}

namespace {

// A task's card title, led by its emoji. The titles stay English in every language.
struct TaskTitle {
  // Compared as Latin-1 with the tool name, so it must match exactly, case included.
  const char* tool;
  const char* emoji;  // UTF-8
  const char* name;
};

// clang-format off
const TaskTitle kTitles[] = {
    {agenttools::killSheet.c_str(),    "\U0001F6E2",  "Kill Sheet"},
    {agenttools::tripSheet.c_str(),    "\U0001F4CB",  "Trip Sheet"},
    {agenttools::holeVolumes.c_str(),  "\U0001F4D0",  "Hole Volumes"},
    {agenttools::mudPump.c_str(),      "\u2699\uFE0F", "Mud Pump"},
    {agenttools::showMudTanks.c_str(), "\U0001FAA3",  "Mud Tanks"},
    {agenttools::convertUnits.c_str(), "\U0001F504",  "Unit Conversion"},
    {agenttools::formula.c_str(),      "\U0001F9EE",  "Formula Result"},
};
// clang-format on

const TaskTitle* taskTitle(const QString& tool) {
  // The answer points into the static table and is not to be freed; null means a tool without a
  // title of its own, which both callers handle.
  for (const TaskTitle& t : kTitles)
    if (tool == QLatin1String(t.tool)) return &t;
  return nullptr;
}

}  // namespace

QString TaskResultCard::title(const QString& tool) {
  const TaskTitle* t = taskTitle(tool);
  return t ? QString::fromUtf8(t->emoji) + QLatin1Char(' ') + QString::fromLatin1(t->name) : tool;
}

QList<std::pair<QString, QString>> TaskResultCard::rows(const Json& result, const QWidget* context) {
  // The first two of these keys get sections of their own in the card, and the other three are not
  // drawn there at all. They are skipped by name because a text under one of them would otherwise
  // pass the value test below.
  static const QStringList apart = {QStringLiteral("inputs_used"), QStringLiteral("formulas"),
                                    QStringLiteral("answer_rule"), QStringLiteral("table"),
                                    QStringLiteral("shown_in_app")};
  QList<std::pair<QString, QString>> out;
  // A result that is not a map gives no rows, so the card then shows its headings over an empty
  // body.
  if (!result.is_object()) return out;
  for (auto it = result.begin(); it != result.end(); ++it) {
    const QString key = json::toQ(it.key());
    // Booleans, nulls, lists and maps are dropped here; only numbers and texts become rows.
    if (apart.contains(key) || !isShownValue(it.value())) continue;
    QString value = valueText(it.value());
    // Only texts can hold the "not known" words, so numbers skip the lookup. An empty answer means
    // an ordinary text, which stays as it is.
    if (it.value().is_string())
      if (const QString unknown = notKnownText(value, l10n::stringsFor(context)); !unknown.isEmpty()) value = unknown;
    out << std::pair{resultKeyText(key), value};
  }
  return out;
}

TaskResultCard::TaskResultCard(const QString& toolName, const Json& result, std::function<void()> onSave,
                               std::function<void()> onExport, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("taskResultCard"));
  const ColorScheme& s = schemeInForce();
  const AppLocalizations& l = l10n::stringsFor(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 8, 4, 8);
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("taskResultFrame"));
  card->setStyleSheet(QStringLiteral("#taskResultFrame{border:1px solid %1;border-radius:12px;background:%2}")
                          .arg(hex(s.outlineVariant), hex(s.surface)));
  outer->addWidget(card);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* head = new QFrame(card);
  head->setObjectName(QStringLiteral("taskResultHeader"));
  // The header repeats the card's 12 px radius on its top corners; with square ones its fill would
  // stick out past the card's rounded border.
  head->setStyleSheet(
      QStringLiteral("#taskResultHeader{background:%1;border-top-left-radius:12px;border-top-right-radius:12px}")
          .arg(hex(ColorScheme::or_(s.primaryContainer, s.primary))));
  auto* hh = new QHBoxLayout(head);
  hh->setContentsMargins(16, 10, 16, 10);
  const QColor onHead = ColorScheme::or_(s.onPrimaryContainer, s.onPrimary);
  // The title is English in every language: read left to right, it stands at the chat's
  // start side. Its emoji is drawn by the system's colour emoji font, which a text font's
  // black-and-white symbol would otherwise come before.
  auto* titleBox = new QWidget(head);
  titleBox->setLayoutDirection(Qt::LeftToRight);
  auto* tb = new QHBoxLayout(titleBox);
  tb->setContentsMargins(0, 0, 0, 0);
  tb->setSpacing(6);
  // Looked up once for both labels: an unknown tool gets no emoji label, and its raw name becomes
  // the title.
  const TaskTitle* known = taskTitle(toolName);
  if (known) {
    auto* emoji = new QLabel(QString::fromUtf8(known->emoji), titleBox);
    emoji->setObjectName(QStringLiteral("taskResultCard.emoji"));
    QFont f = emoji->font();
    // The families are tried in order, so each system finds the colour font it has.
    f.setFamilies(
        {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji")});
    f.setPointSizeF(12);
    emoji->setFont(f);
    tb->addWidget(emoji);
  }
  auto* title = new QLabel(known ? QString::fromLatin1(known->name) : toolName, titleBox);
  title->setObjectName(QStringLiteral("taskResultCard.title"));
  // The local label hides the static method of the same name, hence the qualified call. It gives
  // screen readers the full title, emoji included, although the two are drawn as separate labels.
  title->setAccessibleName(TaskResultCard::title(toolName));
  title->setStyleSheet(QStringLiteral("font-weight:600;font-size:12pt;color:%1").arg(hex(onHead)));
  tb->addWidget(title);
  // The box itself runs left to right, so a stretch at index 0 lies on the left and pushes the
  // title to the right, where a right-to-left chat starts; otherwise the stretch goes last.
  if (layoutDirection() == Qt::RightToLeft) tb->insertStretch(0);
  else tb->addStretch();
  auto* brand = new QLabel(QStringLiteral("Kestrove"), head);
  brand->setStyleSheet(QStringLiteral("color:%1;font-size:9pt").arg(hex(s.outline)));
  hh->addWidget(titleBox, 1);
  hh->addWidget(brand);
  v->addWidget(head);
  auto* body = new QWidget(card);
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(16, 16, 16, 16);
  b->setSpacing(0);
  auto* outputs = new QLabel(gridToolsTexts(l).calcOutputs(), body);
  outputs->setStyleSheet(QStringLiteral("font-weight:600;color:%1;padding-bottom:8px").arg(hex(s.onSurface)));
  b->addWidget(outputs);
  for (const auto& [label, value] : rows(result, this)) b->addWidget(row(label, value, false, body));
  const Json* formulas = json::object(result, "formulas");
  // With no formulas, or an empty map, the heading is left out too.
  if (formulas && !formulas->empty()) {
    b->addSpacing(12);
    auto* h = new QLabel(assistantChatTexts(l).uiFormulasUsed(), body);
    h->setObjectName(QStringLiteral("taskResultCard.formulas"));
    h->setStyleSheet(QStringLiteral("font-weight:600;color:%1;padding-bottom:6px").arg(hex(s.onSurface)));
    b->addWidget(h);
    // Walks the values only, so the names the formulas are stored under are not shown.
    for (const Json& f : *formulas) {
      auto* t = new QLabel(inputText(f), body);
      t->setStyleSheet(
          QStringLiteral("font-family:monospace;font-size:9pt;color:%1;padding-bottom:4px").arg(hex(s.onSurface)));
      t->setWordWrap(true);
      b->addWidget(t);
    }
  }
  const Json* inputs = json::object(result, "inputs_used");
  if (inputs && !inputs->empty()) {
    b->addSpacing(12);
    auto* h = new QLabel(sharedViewsTexts(l).uiInputsUsed(), body);
    h->setStyleSheet(QStringLiteral("color:%1;font-size:9pt;padding-bottom:4px").arg(hex(s.outline)));
    b->addWidget(h);
    // Unlike the outputs, every input gets a row: true and false are spelled out, and a null
    // leaves its value side empty.
    for (auto it = inputs->begin(); it != inputs->end(); ++it)
      b->addWidget(row(resultKeyText(json::toQ(it.key())), inputText(it.value()), true, body));
  }
  v->addWidget(body);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 0, 16, 16);
  buttons->setSpacing(8);
  auto* save = new QPushButton(material::icon(QStringLiteral("save"), s.primary, 16),
                               reportExportTexts(l).exportBrandingSave(), card);
  save->setObjectName(QStringLiteral("taskResultCard.save"));
  save->setProperty("outlined", true);
  auto* exp = new QPushButton(material::icon(QStringLiteral("share"), s.primary, 16),
                              reportExportTexts(l).exportAction(), card);
  exp->setObjectName(QStringLiteral("taskResultCard.export"));
  exp->setProperty("outlined", true);
  // Both callbacks are tested here before they are moved into their connections below; after the
  // move their content could no longer be relied on. Without a callback the button stays visible
  // but disabled.
  save->setEnabled(bool(onSave));
  exp->setEnabled(bool(onExport));
  // With the card as context object, the connection ends when the card is destroyed.
  if (onSave) connect(save, &QPushButton::clicked, this, std::move(onSave));
  if (onExport) connect(exp, &QPushButton::clicked, this, std::move(onExport));
  buttons->addWidget(save);
  buttons->addWidget(exp);
  buttons->addStretch();
  v->addLayout(buttons);
}
