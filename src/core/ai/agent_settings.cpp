/*
 * Holds the assistant's display settings and its thinking mode, and builds the bottom sheet on
 * which the mode is picked. The settings object loads its values from Preferences when it is first
 * used; each setter then changes the member, notifies the listeners and writes the preference. The
 * thinkingmode functions tie one enum value to its stored text, engine text, label, hint and icon,
 * and both the settings and the sheet rely on them. The sheet just returns the choice: its caller
 * has to pass it to setThinkingMode to keep it.
 */
#include "core/ai/agent_settings.h"

#include "core/diagnostics/app_stats.h"
#include "core/platform/preferences.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/tap_frame.h"
#include "l10n/assistant_panel_texts.h"
#include "l10n/assistant_chat_texts.h"
#include "core/l10n/localization_scope.h"
#include "core/widgets/pixel_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <optional>

namespace thinkingmode {

// These texts are saved in the preferences and are part of the statistic's name and of the rows'
// object names. If one is changed, a value saved earlier no longer matches and parse reads it as
// fast.
QString name(ThinkingMode m) {
  switch (m) {
    case ThinkingMode::automatic: return QStringLiteral("auto");
    case ThinkingMode::fast: return QStringLiteral("fast");
    case ThinkingMode::deeper: return QStringLiteral("deeper");
    case ThinkingMode::accuratePlus: return QStringLiteral("accuratePlus");
  }
  return {};
}

// Goes through name() rather than a second table, so the two directions cannot drift apart. A new
// mode has to be added to this list too, or its name is not found.
std::optional<ThinkingMode> fromName(const QString& n) {
  for (ThinkingMode m : {ThinkingMode::automatic, ThinkingMode::fast, ThinkingMode::deeper, ThinkingMode::accuratePlus})
    if (name(m) == n) return m;
  return std::nullopt;
}

// The engine's two words are tried first because they are not member names. "deep" and "deeper"
// both give deeper, while "Deeper" matches nothing and gives fast.
ThinkingMode parse(const QString& text) {
  if (text == QStringLiteral("deep")) return ThinkingMode::deeper;
  if (text == QStringLiteral("accurate")) return ThinkingMode::accuratePlus;
  return fromName(text).value_or(ThinkingMode::fast);
}

// The reverse of the two engine words in parse; automatic and fast have none.
std::optional<QString> engineMode(ThinkingMode m) {
  if (m == ThinkingMode::deeper) return QStringLiteral("deep");
  if (m == ThinkingMode::accuratePlus) return QStringLiteral("accurate");
  return std::nullopt;
}

QString label(ThinkingMode m, const AppLocalizations& l) {
  switch (m) {
    case ThinkingMode::automatic: return assistantChatTexts(l).vessioModeAuto();
    case ThinkingMode::fast: return assistantChatTexts(l).vessioModeFast();
    case ThinkingMode::deeper: return assistantPanelTexts(l).vessioModeDeeper();
    case ThinkingMode::accuratePlus: return assistantPanelTexts(l).vessioModeAccuratePlus();
  }
  return {};
}

QString hint(ThinkingMode m, const AppLocalizations& l) {
  switch (m) {
    case ThinkingMode::automatic: return assistantChatTexts(l).vessioModeAutoHint();
    case ThinkingMode::fast: return assistantChatTexts(l).vessioModeFastHint();
    case ThinkingMode::deeper: return assistantPanelTexts(l).vessioModeDeeperHint();
    case ThinkingMode::accuratePlus: return assistantPanelTexts(l).vessioModeAccuratePlusHint();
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

// reload compares the stored text with the same "bottomLeft", so the two have to change together.
QString AgentSettings::positionName(AgentPosition p) {
  return p == AgentPosition::bottomLeft ? QStringLiteral("bottomLeft") : QStringLiteral("bottomRight");
}

// A setting that was never stored takes its default: bottom right, greetings on, floating button
// on, automatic mode. The mode has two fallbacks: no stored text gives automatic, but a stored
// text that parse does not know gives fast. Listeners are told once, after every member is set, so
// they do not see a mix of old and new values.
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

// The member is set before the notification, so a listener that reads position() gets the new
// corner, and neither waits for the store.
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

// Nothing in here is awaited, so the whole change is done by the time the call returns its task.
// Picking the mode already in force counts and notifies again, as there is no check for an equal
// value.
QCoro::Task<void> AgentSettings::setThinkingMode(ThinkingMode mode) {
  thinkingMode_ = mode;
  AppStats::instance().count(QStringLiteral("vz_mode_set_") + thinkingmode::name(mode));
  notifyChanged();
  Preferences::instance().setString(kThinkingModeKey, thinkingmode::name(mode));  // a failure is ignored
  co_return;
}

namespace {

// The bar at the top of a bottom sheet; pulled down far enough, it closes the sheet with
// no value, as a swipe does.
class SheetHandle : public QWidget {
 public:
  explicit SheetHandle(DialogBody* sheet) : QWidget(sheet), sheet_(sheet) {
    setObjectName(QStringLiteral("thinkingModeSheet.handle"));
    setFixedHeight(22);
    setCursor(Qt::SizeVerCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& cs = schemeInForce();
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(ColorScheme::or_(cs.onSurfaceVariant, cs.onSurface), 40));
    // A bar 32 by 4 in the middle: with a width of 360 and the fixed height of 22 it starts at x
    // 164, y 9.
    p.drawRoundedRect(QRectF((width() - 32) / 2.0, (height() - 4) / 2.0, 32, 4), 2, 2);
  }
  // Accepting the press makes this widget receive the release as well. The position is taken on
  // the screen, not in the widget, so it stays comparable if the sheet moves in between.
  void mousePressEvent(QMouseEvent* e) override {
    from_ = e->globalPosition().y();
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The distance is measured on release alone, and downwards: pressed at 300, a release at 340
    // closes the sheet, while one at 339 or above the start leaves it open.
    if (from_ && e->globalPosition().y() - *from_ >= kPull) sheet_->dismiss();
    from_.reset();
    e->accept();
  }

 private:
  static constexpr qreal kPull = 40;
  // Also the handle's parent, so the sheet outlives this pointer's use.
  DialogBody* sheet_;
  std::optional<qreal> from_;
};

class ThinkingModeSheet : public DialogBody {
 public:
  using Result = int;
  // Builds one row per mode in a fixed order and marks the current one with a tinted background, a
  // coloured title and a check. A click on any row ends the sheet at once, the current mode's row
  // included, so there is no separate confirm step.
  ThinkingModeSheet(QWidget* context, ThinkingMode current) {
    setObjectName(QStringLiteral("thinkingModeSheet"));
    setPresentation(Presentation::bottomSheet);
    setMaxHeightFactor(0.85);
    const AppLocalizations& l = l10n::stringsFor(context);
    const ColorScheme& cs = schemeInForce();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(16, 0, 16, 16);
    v->setSpacing(6);
    v->addWidget(new SheetHandle(this));
    auto* title = new QLabel(assistantPanelTexts(l).vessioThinkingMode(), this);
    title->setObjectName(QStringLiteral("thinkingModeSheet.title"));
    setPixelFont(title, 18, QFont::Bold);
    v->addWidget(title);
    for (ThinkingMode m :
         {ThinkingMode::automatic, ThinkingMode::fast, ThinkingMode::deeper, ThinkingMode::accuratePlus}) {
      const bool selected = m == current;
      auto* row = new TapFrame(this);
      row->setObjectName(QStringLiteral("thinking-") + thinkingmode::name(m));
      row->setProperty("selected", selected);
      // The selector names the row by its object name, such as "TapFrame#thinking-fast", so the
      // background and the round corners do not spread to the labels inside. The object name
      // therefore has to be set before this line.
      row->setStyleSheet(QStringLiteral("TapFrame#%1 { border-radius: 12px; background: %2; }")
                             .arg(row->objectName(), selected ? withOpacity(cs.primary, 10).name(QColor::HexArgb)
                                                              : QStringLiteral("transparent")));
      // The row's layout follows the page's direction: the check stands at its end side.
      auto* h = new QHBoxLayout(row);
      h->setContentsMargins(12, 10, 12, 10);
      h->setSpacing(12);
      auto* i = new QLabel(row);
      i->setObjectName(QStringLiteral("thinkingModeSheet.icon"));
      i->setPixmap(material::pixmap(thinkingmode::icon(m), cs.primary, 24));
      h->addWidget(i);
      auto* t = new QVBoxLayout;
      t->setSpacing(2);
      auto* name = new QLabel(thinkingmode::label(m, l), row);
      name->setObjectName(QStringLiteral("thinkingModeSheet.label"));
      QFont nf = name->font();
      nf.setBold(true);
      name->setFont(nf);
      // A selected row's title takes the primary colour, as its icons do.
      if (selected) name->setStyleSheet(QStringLiteral("color:%1").arg(cs.primary.name()));
      auto* hint = new QLabel(thinkingmode::hint(m, l), row);
      hint->setObjectName(QStringLiteral("thinkingModeSheet.hint"));
      hint->setWordWrap(true);
      t->addWidget(name);
      t->addWidget(hint);
      // The stretch gives the texts all the spare width, which pushes the check to the far end.
      h->addLayout(t, 1);
      if (selected) {
        auto* check = new QLabel(row);
        check->setObjectName(QStringLiteral("thinkingModeSheet.check"));
        check->setPixmap(material::pixmap(QStringLiteral("check"), cs.primary, 24));
        h->addWidget(check);
      }
      // The mode travels as an int to match the sheet's Result type: deeper, third in the enum, is
      // sent as 2.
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
  // The cast back is sound because the rows finish the sheet with nothing but values of this enum.
  co_return ThinkingMode(*picked);
}
