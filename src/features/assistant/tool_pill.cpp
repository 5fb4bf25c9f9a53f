/*
 * Draws the small pill that shows one tool call or engine step in the chat: a state mark, the
 * tool's icon and a label that cross-fades when its words change. Pure functions map a message to
 * its label, icon and mark through static tables, and the pill applies the answers, replacing only
 * what differs. The label runs two timers during a fade, one for frames and one for the end, and
 * cancels both on a new text or on destruction.
 */
#include "features/assistant/tool_pill.h"

#include "agent/bridge/tool_names.h"
#include "core/l10n/localization_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/progress_ring.h"
#include "features/assistant/floating_agent_button.h"
#include "l10n/assistant_chat_texts.h"
#include "l10n/assistant_panel_texts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace {

using Getter = QString (*)(const AppLocalizations&);

// An engine step's key, its words and its icon.
struct Step {
  // Matched exactly against the message's content; the first match wins.
  const char* key;
  Getter text;
  const char* icon;
};

// clang-format off
const Step kSteps[] = {
    {"searching",      [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepSearching(); },     "travel_explore"},
    {"writing",        [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepWriting(); },       "auto_awesome"},
    {"checking",       [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepChecking(); },      "fact_check"},
    {"planning",       [](const AppLocalizations& l) { return assistantChatTexts(l).vessioStepPlanning(); },       "checklist"},
    {"reviewing",      [](const AppLocalizations& l) { return assistantChatTexts(l).vessioStepReviewing(); },      "fact_check"},
    {"improving",      [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepImproving(); },     "build_circle"},
    {"backup",         [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepBackup(); },        "sync_alt"},
    {"translating",    [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepTranslating(); },   "translate"},
    {"working",        [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepWorking(); },       "construction"},
    {"creating_image", [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepCreatingImage(); }, "image"},
    {"finishing",      [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepFinishing(); },     "task_alt"},
    {"fixing",         [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepFixing(); },        "build_circle"},
    {"making_files",   [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepMakingFiles(); },   "description"},
    {"reading_files",  [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepReadingFiles(); },  "find_in_page"},
    {"checking_files", [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepCheckingFiles(); }, "find_in_page"},
    {"recalling",      [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepRecalling(); },     "history"},
    {"opening_screen", [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepOpeningScreen(); }, "open_in_new"},
    {"reading_photos", [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepReadingPhotos(); }, "image_search"},
    {"resuming",       [](const AppLocalizations& l) { return assistantPanelTexts(l).vessioStepResuming(); },      "play_circle_outline"},
};

// The tools with an icon of their own; every other tool is drawn with the gear.
struct ToolIcon {
  ToolName tool;
  const char* icon;
};
const ToolIcon kToolIcons[] = {
    {agenttools::queryDatabase,   "storage"},
    {agenttools::navigateApp,     "explore"},
    {agenttools::searchFiles,     "manage_search"},
    {agenttools::analyzeImage,    "image_search"},
    {agenttools::getHistory,      "history"},
    {agenttools::exportData,      "download"},
    {agenttools::performAction,   "edit_note"},
    {agenttools::lookupTubular,   "table_chart"},
    {agenttools::searchPastChats, "history"},
    {agenttools::createFile,      "description"},
    {agenttools::editSpreadsheet, "description"},
    {agenttools::editDocument,    "description"},
};

// The service's own lines, which are no tools.
const std::pair<const char*, const char*> kMarkers[] = {
    {"reconnecting",  "wifi_off"},
    {"stopped",       "stop_circle"},
    {"aichat_plan",   "checklist"},
    {"aichat_notice", "info"},
};
// clang-format on

const Step* stepOf(const QString& key) {
  for (const Step& s : kSteps)
    if (key == QLatin1String(s.key)) return &s;
  return nullptr;
}

// Read from the scheme at each call, for icons and label alike.
QColor muted() {
  const ColorScheme& s = schemeInForce();
  return ColorScheme::or_(s.onSurfaceVariant, s.onSurface);
}

constexpr int kIconSize = 13;

}  // namespace

QString toolpill::label(const AppLocalizations& l, const std::optional<QString>& tool, const QString& content) {
  // Anything but an engine step already carries its own words; this holds for a message without a
  // tool name too.
  if (tool != kStep) return content;
  if (const Step* s = stepOf(content)) return s->text(l);
  // A step key the table does not know still gets readable words instead of the raw key.
  return assistantPanelTexts(l).vessioStepUnderstanding();
}

QString toolpill::icon(const std::optional<QString>& tool, const QString& content) {
  // A missing tool name is looked up as an empty one.
  const QString name = tool.value_or(QString());
  if (name == kStep) {
    const Step* s = stepOf(content);
    return QString::fromLatin1(s ? s->icon : "auto_awesome");
  }
  // Tools are tried first, then the service's own lines, and a name found in neither gets the
  // gear.
  for (const ToolIcon& t : kToolIcons)
    if (name == t.tool) return QString::fromLatin1(t.icon);
  for (const auto& [marker, icon] : kMarkers)
    if (name == QLatin1String(marker)) return QString::fromLatin1(icon);
  return QStringLiteral("settings");
}

toolpill::Mark toolpill::mark(const std::optional<QString>& tool, const QString& content, bool streaming) {
  // Comes first: a message still streaming shows the ring whatever its text ends with.
  if (streaming) return Mark::running;
  // The retry is recognised by this English ending of the content alone, so whoever writes the
  // message must keep these words.
  if (content.endsWith(QLatin1String("trying another way"))) return Mark::retried;
  if (tool == QLatin1String("reconnecting")) return Mark::ownIcon;
  return Mark::done;
}

// ---- CrossFadeLabel ----------------------------------------------------------------------

CrossFadeLabel::CrossFadeLabel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolPill.label"));
  QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a layout would not ask for heightForWidth, and wrapped lines would not get
  // their room.
  p.setHeightForWidth(true);
  setSizePolicy(p);
}

// The timer callbacks capture this object, so they must be cancelled before it goes.
CrossFadeLabel::~CrossFadeLabel() { stopFade(); }

void CrossFadeLabel::stopFade() {
  for (TimerId* t : {&frame_, &end_})
    if (*t) {
      // An id of 0 means no timer is running, which makes a second call harmless.
      Timers::instance().cancel(*t);
      *t = 0;
    }
}

void CrossFadeLabel::setColor(const QColor& c) {
  color_ = c;
  update();
}

void CrossFadeLabel::setText(const QString& text, bool animate) {
  // The same text again leaves a running fade alone, so repeated updates of one message do not
  // restart it.
  if (text == text_) return;
  // A fade cut short is dropped: the new one starts from the last full text, not from the mix on
  // screen.
  stopFade();
  // The first text has nothing to fade from, so it appears at once, as it does under reduced
  // motion.
  if (!animate || text_.isEmpty() || ReducedMotion::enabled()) {
    old_.clear();
    progress_ = 1;
  } else {
    old_ = text_;
    progress_ = 0;
    start_ = Clock::instance().monotonic();
    frame_ = Timers::instance().repeating(std::chrono::milliseconds(16), [this] {
      // The share of kFade that has passed, so a late frame catches up and does not slow the fade.
      // Both counts are divided as they stand and must be in the same unit; the clamp keeps the
      // result a valid opacity.
      progress_ =
          std::clamp(double((Clock::instance().monotonic() - start_).count()) / double(kFade.count()), 0.0, 1.0);
      update();
    });
    end_ = Timers::instance().singleShot(kFade, [this] {
      // This timer has just fired, so its id is cleared first and stopFade only has the frame
      // timer left to cancel.
      end_ = 0;
      stopFade();
      old_.clear();
      progress_ = 1;
      // The old text no longer counts in the size, so the label may now shrink.
      updateGeometry();
      update();
    });
  }
  // Set only after the old text was saved above; from here on size and accessible name follow the
  // new words.
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

QSize CrossFadeLabel::sizeHint() const {
  const QFontMetrics m(font());
  // The wider of the two texts counts during a fade, so neither is cut: 80 and 120 pixels give
  // 122.
  const int w = std::max(m.horizontalAdvance(text_), old_.isEmpty() ? 0 : m.horizontalAdvance(old_)) + 2;
  return {w, heightForWidth(w)};
}

QSize CrossFadeLabel::minimumSizeHint() const {
  const QFontMetrics m(font());
  // As narrow as its longest word, so that it wraps before it is cut.
  int word = 0;
  for (const QString& w : text_.split(QLatin1Char(' '), Qt::SkipEmptyParts))
    word = std::max(word, m.horizontalAdvance(w));
  // The cap keeps one very long word from holding the list wide: a 90 pixel word gives 92, a 200
  // pixel one gives 120.
  const int w = std::min(word + 2, 120);
  return {w, heightForWidth(w)};
}

int CrossFadeLabel::heightForWidth(int width) const {
  const QFontMetrics m(font());
  const int flags = Qt::TextWordWrap;
  // The tall rectangle only leaves room to wrap; the height that the text really takes is what
  // comes back.
  int h = m.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, text_).height();
  if (!old_.isEmpty()) h = std::max(h, m.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, old_).height());
  // An empty text still takes one line, so the pill does not collapse.
  return std::max(h, m.height());
}

void CrossFadeLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  const int flags =
      Qt::TextWordWrap | Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  const QColor ink = color_.isValid() ? color_ : palette().color(QPalette::WindowText);
  // The opacities add up to 1: at progress 0.25 the old text is drawn at 0.75 and the new one at
  // 0.25.
  if (!old_.isEmpty() && progress_ < 1) {
    p.setOpacity(1 - progress_);
    p.setPen(ink);
    p.drawText(rect(), flags, old_);
  }
  p.setOpacity(progress_);
  p.setPen(ink);
  p.drawText(rect(), flags, text_);
}

// ---- ToolPill ----------------------------------------------------------------------------

ToolPill::ToolPill(const ChatMessage& message, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("toolPill"));
  // As wide as its label, and narrower where the list is: the label wraps.
  QSizePolicy p(QSizePolicy::Maximum, QSizePolicy::Preferred);
  p.setHeightForWidth(true);
  setSizePolicy(p);
  const ColorScheme& s = schemeInForce();
  setStyleSheet(QStringLiteral("#toolPill{background:%1;border-radius:13px}")
                    .arg(ColorScheme::or_(s.surfaceContainerHighest, s.surface).name(QColor::HexArgb)));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 5, 12, 5);
  row_->setSpacing(5);
  toolIcon_ = new QLabel(this);
  toolIcon_->setObjectName(QStringLiteral("toolPill.icon"));
  toolIcon_->setFixedSize(kIconSize, kIconSize);
  label_ = new CrossFadeLabel(this);
  QFont f = label_->font();
  f.setPixelSize(12);
  label_->setFont(f);
  label_->setColor(muted());
  row_->addWidget(toolIcon_, 0, Qt::AlignVCenter);
  row_->addWidget(label_, 1);
  // Must come last, since it fills the layout, icon and label created above.
  setMessage(message);
}

void ToolPill::showMark(toolpill::Mark mark) {
  mark_ = mark;
  // Keeps the present view, so the ring is not rebuilt at each streamed update. The own-icon mark
  // comes only from one tool name, so its picture cannot differ while the mark stays the same.
  if (markShown_ == mark) return;
  markShown_ = mark;
  // Deleting the view also takes it out of the layout, which leaves index 0 free for the next one.
  delete markView_;
  const ColorScheme& s = schemeInForce();
  if (mark == toolpill::Mark::running) {
    auto* ring = new ProgressRing(this, 12, 1.6);
    ring->setColor(s.primary);
    ring->setFixedSize(12, 12);
    markView_ = ring;
  } else {
    auto* view = new QLabel(this);
    view->setFixedSize(kIconSize, kIconSize);
    // The own-icon case reads tool_ and content_, so both must be set before this is called.
    const QString name = mark == toolpill::Mark::retried   ? QStringLiteral("autorenew")
                         : mark == toolpill::Mark::ownIcon ? toolpill::icon(tool_, content_)
                                                           : QStringLiteral("check_circle");
    view->setPixmap(material::pixmap(name, mark == toolpill::Mark::done ? s.primary : muted(), kIconSize));
    markView_ = view;
  }
  markView_->setObjectName(QStringLiteral("toolPill.mark"));
  row_->insertWidget(0, markView_, 0, Qt::AlignVCenter);
  // A child created when its parent is already on screen starts hidden, so it is shown explicitly.
  markView_->show();
}

void ToolPill::setMessage(const ChatMessage& message) {
  // Read before showMark, which fills markShown_; afterwards the first message could not be told
  // from later ones, and its label would not be set without a fade.
  const bool first = !markShown_.has_value();
  tool_ = message.toolName;
  content_ = message.content;
  const QString icon = toolpill::icon(tool_, content_);
  // The pixmap is drawn again only when the icon's name changes.
  if (icon != icon_) {
    icon_ = icon;
    toolIcon_->setPixmap(material::pixmap(icon_, muted(), kIconSize));
  }
  showMark(toolpill::mark(tool_, content_, message.isStreaming));
  label_->setText(toolpill::label(l10n::stringsFor(this), tool_, content_), !first);
}

QString ToolPill::text() const { return label_->text(); }
