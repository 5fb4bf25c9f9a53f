#include "core/ai/agent_settings.h"

#include "core/diagnostics/app_stats.h"
#include "core/platform/preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/tap_frame.h"
#include "l10n/assistant_panel_texts.h"
#include "l10n/thinking_modes_texts.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/pixel_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace thinkingmode {

QString name(ThinkingMode m) {
  switch (m) {
    case ThinkingMode::automatic: return QStringLiteral("auto");
    case ThinkingMode::fast: return QStringLiteral("fast");
    case ThinkingMode::deeper: return QStringLiteral("deeper");
    case ThinkingMode::accuratePlus: return QStringLiteral("accuratePlus");
  }
  return {};
}

std::optional<ThinkingMode> fromName(const QString& n) {
  for (ThinkingMode m : {ThinkingMode::automatic, ThinkingMode::fast, ThinkingMode::deeper, ThinkingMode::accuratePlus})
    if (name(m) == n) return m;
  return std::nullopt;
}

ThinkingMode parse(const QString& text) {
  if (text == QStringLiteral("deep")) return ThinkingMode::deeper;
  if (text == QStringLiteral("accurate")) return ThinkingMode::accuratePlus;
  return fromName(text).value_or(ThinkingMode::fast);
}

std::optional<QString> engineMode(ThinkingMode m) {
  if (m == ThinkingMode::deeper) return QStringLiteral("deep");
  if (m == ThinkingMode::accuratePlus) return QStringLiteral("accurate");
  return std::nullopt;
}

QString label(ThinkingMode m, const AppLocalizations& l) {
  switch (m) {
    case ThinkingMode::automatic: return thinkingModesTexts(l).thinkingModeAuto();
    case ThinkingMode::fast: return thinkingModesTexts(l).thinkingModeFast();
    case ThinkingMode::deeper: return thinkingModesTexts(l).thinkingModeDeeper();
    case ThinkingMode::accuratePlus: return thinkingModesTexts(l).thinkingModeAccuratePlus();
  }
  return {};
}

QString hint(ThinkingMode m, const AppLocalizations& l) {
  switch (m) {
    case ThinkingMode::automatic: return thinkingModesTexts(l).thinkingModeAutoHint();
    case ThinkingMode::fast: return thinkingModesTexts(l).thinkingModeFastHint();
    case ThinkingMode::deeper: return thinkingModesTexts(l).thinkingModeDeeperHint();
    case ThinkingMode::accuratePlus: return thinkingModesTexts(l).thinkingModeAccuratePlusHint();
  }
  return {};
}

QString icon(ThinkingMode m) {
  switch (m) {
    case ThinkingMode::automatic: return QStringLiteral("auto_awesome");
    case ThinkingMode::fast: return QStringLiteral("bolt");
    case ThinkingMode::deeper: return QStringLiteral("psychology");
    case ThinkingMode::accuratePlus: return QStringLiteral("workspace_premium");
  }
  return {};
}

}  // namespace thinkingmode

AgentSettings& AgentSettings::instance() {
  static AgentSettings s;
  return s;
}

AgentSettings::AgentSettings() { reload(); }

QString AgentSettings::positionName(AgentPosition p) {
  return p == AgentPosition::bottomLeft ? QStringLiteral("bottomLeft") : QStringLiteral("bottomRight");
}

void AgentSettings::reload() {
  const Preferences& prefs = Preferences::instance();
  position_ = prefs.getString(kPositionKey).value_or(QString()) == QStringLiteral("bottomLeft")
                  ? AgentPosition::bottomLeft
                  : AgentPosition::bottomRight;
  greetings_ = prefs.getBool(kGreetingsKey).value_or(true);
  floatingButton_ = prefs.getBool(kFloatingButtonKey).value_or(true);
  const std::optional<QString> mode = prefs.getString(kThinkingModeKey);
  thinkingMode_ = mode ? thinkingmode::parse(*mode) : ThinkingMode::automatic;
  notifyChanged();
}

void AgentSettings::setPosition(AgentPosition p) {
  position_ = p;
  notifyChanged();
  Preferences& prefs = Preferences::instance();
  prefs.setString(kPositionKey, positionName(p));
  prefs.remove(QStringLiteral("agent_btn_x"));
  prefs.remove(QStringLiteral("agent_btn_y"));
}

void AgentSettings::toggleGreetings(bool on) {
  greetings_ = on;
  notifyChanged();
  Preferences::instance().setBool(kGreetingsKey, on);
}

void AgentSettings::toggleFloatingButton(bool on) {
  floatingButton_ = on;
  notifyChanged();
  Preferences::instance().setBool(kFloatingButtonKey, on);
}

QCoro::Task<void> AgentSettings::setThinkingMode(ThinkingMode mode) {
  thinkingMode_ = mode;
  AppStats::instance().count(QStringLiteral("vz_mode_set_") + thinkingmode::name(mode));
  notifyChanged();
  Preferences::instance().setString(kThinkingModeKey, thinkingmode::name(mode));  // a failure is ignored
  co_return;
}

namespace {

class ThinkingModeSheet : public DialogBody {
 public:
  using Result = int;
  ThinkingModeSheet(QWidget* context, ThinkingMode current) {
    setObjectName(QStringLiteral("thinkingModeSheet"));
    setPresentation(Presentation::bottomSheet);
    const AppLocalizations& l = l10n::stringsFor(context);
    const ColorScheme& cs = schemeInForce();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 4, 16, 16);
    v->setSpacing(6);
    auto* title = new QLabel(assistantPanelTexts(l).vessioThinkingMode(), this);
    setPixelFont(title, 18, QFont::Bold);
    v->addWidget(title);
    for (ThinkingMode m :
         {ThinkingMode::automatic, ThinkingMode::fast, ThinkingMode::deeper, ThinkingMode::accuratePlus}) {
      auto* row = new TapFrame(this);
      row->setObjectName(QStringLiteral("thinking-") + thinkingmode::name(m));
      row->setProperty("selected", m == current);
      row->setStyleSheet(QStringLiteral("TapFrame#%1 { border-radius: 12px; background: %2; }")
                             .arg(row->objectName(), m == current ? cs.primaryContainer.name(QColor::HexArgb)
                                                                  : QStringLiteral("transparent")));
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(12, 10, 12, 10);
      h->setSpacing(12);
      auto* i = new QLabel(row);
      i->setPixmap(material::pixmap(thinkingmode::icon(m), cs.primary, 24));
      h->addWidget(i);
      auto* t = new QVBoxLayout;
      t->setSpacing(2);
      auto* name = new QLabel(thinkingmode::label(m, l), row);
      QFont nf = name->font();
      nf.setBold(true);
      name->setFont(nf);
      auto* hint = new QLabel(thinkingmode::hint(m, l), row);
      hint->setWordWrap(true);
      t->addWidget(name);
      t->addWidget(hint);
      h->addLayout(t, 1);
      QObject::connect(row, &TapFrame::clicked, this, [this, m] { finish(QVariant::fromValue(int(m))); });
      v->addWidget(row);
    }
  }
};

}  // namespace

QCoro::Task<std::optional<ThinkingMode>> showThinkingModeSheet(QWidget* context, ThinkingMode current) {
  auto shown = showDialog<ThinkingModeSheet>(context, context, current);
  const std::optional<int> picked = co_await shown;
  if (!picked) co_return std::nullopt;
  co_return ThinkingMode(*picked);
}
