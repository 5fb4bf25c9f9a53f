#include "core/l10n/language_picker.h"
#include "core/diagnostics/detached_task.h"

#include "core/l10n/app_language.h"
#include "core/l10n/locale_controller.h"
#include "l10n/language_picker_texts.h"
#include "core/l10n/localization_scope.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton* optionButton(const QString& name, const QString& title, const QString& subtitle, bool selected,
                          QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setChecked(selected);
  b->setFlat(true);
  b->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
  QFont f = b->font();
  f.setWeight(selected ? QFont::Bold : QFont::Medium);
  b->setFont(f);
  if (selected) b->setIcon(b->style()->standardIcon(QStyle::SP_DialogApplyButton));
  b->setLayoutDirection(Qt::LayoutDirectionAuto);
  // Options read like a list: text at the start edge, the check beside it.
  b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; }"));
  return b;
}

}  // namespace

LanguageSheet::LanguageSheet(QWidget* context) : DialogBody(nullptr) {
  setObjectName(QStringLiteral("languageSheet"));
  setPresentation(Presentation::bottomSheet);
  const AppLocalizations& s = l10n::stringsFor(context);
  const LocaleController& lc = LocaleController::instance();
  const bool followsDevice = !lc.chosen().has_value();

  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* col = new QVBoxLayout(content);

  auto* title = new QLabel(languagePickerTexts(s).chooseLanguage(), content);
  title->setObjectName(QStringLiteral("languageTitle"));
  QFont tf = title->font();
  tf.setPointSizeF(tf.pointSizeF() * 1.4);
  tf.setBold(true);
  title->setFont(tf);
  col->addWidget(title);

  auto* note = new QLabel(languagePickerTexts(s).languageAiNote(), content);
  note->setObjectName(QStringLiteral("languageNote"));
  note->setWordWrap(true);
  note->setForegroundRole(QPalette::PlaceholderText);
  col->addWidget(note);

  auto* device = optionButton(QStringLiteral("languageOption_device"), languagePickerTexts(s).deviceLanguage(),
                              QString(), followsDevice, content);
  connect(device, &QPushButton::clicked, this, [this] { choose(QString()); });
  col->addWidget(device);

  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  col->addWidget(divider);

  for (const AppLanguage& l : AppLanguage::all()) {
    const bool selected = !followsDevice && lc.current().code == l.code;
    const QString subtitle = l.code == QLatin1String("en") ? QString() : l.englishName;
    auto* b = optionButton(QStringLiteral("languageOption_") + l.code, l.nativeName, subtitle, selected, content);
    const QString code = l.code;
    connect(b, &QPushButton::clicked, this, [this, code] { choose(code); });
    col->addWidget(b);
  }
  col->addStretch();
  scroll->setWidget(content);
  outer->addWidget(scroll);
}

void LanguageSheet::choose(const QString& code) {
  // Close first: the choice rebuilds the interface, and the sheet need not wait for it.
  finish(code);
  LocaleController::instance().select(code.isEmpty() ? nullptr : AppLanguage::find(code));
}

LanguageSheet* showLanguagePicker(QWidget* context) {
  auto* sheet = new LanguageSheet(context);
  // The choice is applied by the sheet itself; nobody waits for the answer.
  startDetached(presentDialog(context, sheet), QStringLiteral("Language"));
  return sheet;
}

LanguageButton::LanguageButton(QColor color, QWidget* parent) : QToolButton(parent), color_(color) {
  setObjectName(QStringLiteral("languageButton"));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setAutoRaise(true);
  setMinimumSize(48, 32);
  QColor outline = color_;
  outline.setAlphaF(0.45);
  setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 16px; padding: 0 10px;"
                               " font-weight: bold; font-size: 13px; background: transparent; }")
                    .arg(color_.name(QColor::HexArgb), outline.name(QColor::HexArgb)));
  setIcon(QIcon::fromTheme(QStringLiteral("globe"), style()->standardIcon(QStyle::SP_DriveNetIcon)));
  setIconSize(QSize(18, 18));
  connect(&LocaleController::instance(), &ChangeNotifier::changed, this, &LanguageButton::refresh);
  connect(this, &QToolButton::clicked, this, [this] { showLanguagePicker(this); });
  refresh();
}

void LanguageButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QToolButton::changeEvent(event);
}

void LanguageButton::refresh() {
  setText(LocaleController::instance().current().shortLabel);
  setToolTip(languagePickerTexts(l10n::stringsFor(this)).language());
}
