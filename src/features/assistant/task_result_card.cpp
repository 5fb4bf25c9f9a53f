#include "features/assistant/task_result_card.h"

#include "agent/bridge/tool_names.h"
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
#include "l10n/report_export_texts.h"
#include "l10n/shared_views_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString hex(const QColor& c) { return c.name(QColor::HexArgb); }

bool isShownValue(const Json& v) { return v.is_number() || v.is_string(); }

QString valueText(const Json& v) {
  if (v.is_number_float()) return resultNumber(v.get<double>());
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
    if (std::isfinite(d) && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
  }
  if (v.is_number() || v.is_string()) return valueText(v);
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return v.is_null() ? QString() : json::dump(v);
}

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
  l->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  v->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
  const QString color = small ? hex(s.outline) : hex(s.onSurface);
  l->setStyleSheet(QStringLiteral("color:%1;%2").arg(color, small ? QStringLiteral("font-size:9pt") : QString()));
  v->setStyleSheet(
      QStringLiteral("color:%1;font-weight:500;%2").arg(color, small ? QStringLiteral("font-size:9pt") : QString()));
  h->addWidget(l, 1, Qt::AlignTop);
  h->addWidget(v, 0, Qt::AlignTop);
  return w;
}

}  // namespace

std::pair<int, int> TaskProgressIndicator::counts(int collected, int required) {
  const int c = std::max(collected, 0);
  return {c, std::max(required, c + 1)};
}

QString TaskProgressIndicator::label(const QString& field, const QWidget* context) {
  const AppLocalizations& l = l10n::stringsFor(context);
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
  bar->setRange(0, total);
  bar->setValue(c);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  v->addWidget(bar);
  if (state == TaskProgressState::executing) {
    auto* calc = new QLabel(assistantAnswersTexts(l).vessioKsCalculating(), box);
    calc->setObjectName(QStringLiteral("taskProgress.calculating"));
    v->addWidget(calc);
  }
}

namespace {

// A task's card title and the icon before it. The icons are the app's own font's: a colour
// emoji is tofu where the system has no emoji font, as a stock Debian has none.
struct TaskTitle {
  const char* tool;
  const char* icon;
  const char* text;
};

const TaskTitle* taskTitle(const QString& tool) {
  // clang-format off
  static const QList<TaskTitle> titles = {
      {agenttools::killSheet.c_str(),     "health_and_safety", "Kill Sheet"},
      {agenttools::tripSheet.c_str(),     "assignment",        "Trip Sheet"},
      {agenttools::holeVolumes.c_str(),   "square_foot",       "Hole Volumes"},
      {agenttools::mudPump.c_str(),       "settings",          "Mud Pump"},
      {agenttools::showMudTanks.c_str(),  "water_drop",        "Mud Tanks"},
      {agenttools::convertUnits.c_str(),  "sync",              "Unit Conversion"},
      {agenttools::formula.c_str(),       "calculate",         "Formula Result"},
  };
  // clang-format on
  for (const TaskTitle& t : titles)
    if (tool == QLatin1String(t.tool)) return &t;
  return nullptr;
}

}  // namespace

QString TaskResultCard::title(const QString& tool) {
  const TaskTitle* t = taskTitle(tool);
  return t ? QString::fromLatin1(t->text) : tool;
}

QString TaskResultCard::titleIcon(const QString& tool) {
  const TaskTitle* t = taskTitle(tool);
  return t ? QString::fromLatin1(t->icon) : QString();
}

QList<std::pair<QString, QString>> TaskResultCard::rows(const Json& result) {
  static const QStringList apart = {QStringLiteral("inputs_used"), QStringLiteral("formulas"),
                                    QStringLiteral("answer_rule"), QStringLiteral("table"),
                                    QStringLiteral("shown_in_app")};
  QList<std::pair<QString, QString>> out;
  if (!result.is_object()) return out;
  for (auto it = result.begin(); it != result.end(); ++it) {
    const QString key = json::toQ(it.key());
    if (apart.contains(key) || !isShownValue(it.value())) continue;
    out << std::pair{resultKeyText(key), valueText(it.value())};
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
  head->setStyleSheet(
      QStringLiteral("#taskResultHeader{background:%1;border-top-left-radius:12px;border-top-right-radius:12px}")
          .arg(hex(ColorScheme::or_(s.primaryContainer, s.primary))));
  auto* hh = new QHBoxLayout(head);
  hh->setContentsMargins(16, 10, 16, 10);
  const QColor onHead = ColorScheme::or_(s.onPrimaryContainer, s.onPrimary);
  if (const QString icon = titleIcon(toolName); !icon.isEmpty()) {
    auto* mark = new QLabel(head);
    mark->setObjectName(QStringLiteral("taskResultCard.icon"));
    mark->setPixmap(material::pixmap(icon, onHead, 18));
    hh->addWidget(mark);
  }
  auto* title = new QLabel(TaskResultCard::title(toolName), head);
  title->setObjectName(QStringLiteral("taskResultCard.title"));
  // The title is English in every language: it stands at the chat's start side.
  title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                      (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
  title->setStyleSheet(QStringLiteral("font-weight:600;font-size:12pt;color:%1").arg(hex(onHead)));
  auto* brand = new QLabel(QStringLiteral("Kestrove"), head);
  brand->setStyleSheet(QStringLiteral("color:%1;font-size:9pt").arg(hex(s.outline)));
  hh->addWidget(title, 1);
  hh->addWidget(brand);
  v->addWidget(head);
  auto* body = new QWidget(card);
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(16, 16, 16, 16);
  b->setSpacing(0);
  auto* outputs = new QLabel(gridToolsTexts(l).calcOutputs(), body);
  outputs->setStyleSheet(QStringLiteral("font-weight:600;color:%1;padding-bottom:8px").arg(hex(s.onSurface)));
  b->addWidget(outputs);
  for (const auto& [label, value] : rows(result)) b->addWidget(row(label, value, false, body));
  const Json* formulas = json::object(result, "formulas");
  if (formulas && !formulas->empty()) {
    b->addSpacing(12);
    auto* h = new QLabel(assistantChatTexts(l).uiFormulasUsed(), body);
    h->setObjectName(QStringLiteral("taskResultCard.formulas"));
    h->setStyleSheet(QStringLiteral("font-weight:600;color:%1;padding-bottom:6px").arg(hex(s.onSurface)));
    b->addWidget(h);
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
  save->setEnabled(bool(onSave));
  exp->setEnabled(bool(onExport));
  if (onSave) connect(save, &QPushButton::clicked, this, std::move(onSave));
  if (onExport) connect(exp, &QPushButton::clicked, this, std::move(onExport));
  buttons->addWidget(save);
  buttons->addWidget(exp);
  buttons->addStretch();
  v->addLayout(buttons);
}
