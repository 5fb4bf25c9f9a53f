#include "features/tallies/controllers/tally_row_edits.h"
#include "features/tallies/widgets/fast_entry_bar.h"

#include "core/l10n/retranslate.h"
#include "core/theme/app_style_sheet.h"
#include "core/utils/size_text.h"
#include "core/widgets/app_feedback.h"
#include "features/tallies/controllers/tally_editor_controller.h"
#include "features/tallies/widgets/tally_dialogs.h"
#include "features/tallies/widgets/tally_parts.h"
#include "l10n/report_export_texts.h"
#include "l10n/tallies_home_texts.h"
#include "l10n/tally_editor_texts.h"
#include "core/l10n/localization_scope.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace tallyui;

FastEntryBar::FastEntryBar(TallyEditorController& c, std::function<void()> onAdded, QWidget* parent)
    : QWidget(parent), _c(c), onAdded_(std::move(onAdded)) {
  setObjectName(QStringLiteral("fastEntryBar"));
  const ColorScheme& cs = scheme();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#fastEntryBar{background:%1;}")
                    .arg(css(ColorScheme::or_(cs.surfaceContainer, cs.surface))));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  auto* nextBox = new QVBoxLayout();
  nextBox->setSpacing(0);
  _next = label(this, QStringLiteral("entry-nextLabel"), 11, 500, muted(cs));
  _number = label(this, QStringLiteral("entry-next"), 22, 800, cs.primary);
  nextBox->addWidget(_next);
  nextBox->addWidget(_number);
  row->addLayout(nextBox);

  auto field = [&](QLabel*& caption, QLineEdit*& edit, const QString& key) {
    auto* box = new QVBoxLayout();
    box->setSpacing(2);
    caption = label(this, key + QStringLiteral("-label"), 11, 600, muted(cs));
    edit = new QLineEdit(this);
    edit->setObjectName(key);
    box->addWidget(caption);
    box->addWidget(edit);
    return box;
  };
  QVBoxLayout* lengthBox = field(lengthLabel_, length_, QStringLiteral("entry-length"));
  length_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  suffix_ = label(this, QStringLiteral("entry-unit"), 12, 500, muted(cs));
  auto* lengthLine = new QHBoxLayout();
  lengthLine->addWidget(length_, 1);
  lengthLine->addWidget(suffix_);
  lengthBox->removeWidget(length_);
  lengthBox->insertLayout(1, lengthLine);
  errorText_ = label(this, QStringLiteral("entry-error"), 11, 500, cs.error);
  lengthBox->addWidget(errorText_);
  row->addLayout(lengthBox, 5);
  QVBoxLayout* serialBox = field(serialLabel_, serial_, QStringLiteral("entry-serial"));
  serialBox->addSpacing(errorText_->sizeHint().height());
  row->addLayout(serialBox, 4);
  _add = new QToolButton(this);
  _add->setObjectName(QStringLiteral("entry-add"));
  _add->setIcon(tallyIcon(TallyGlyph::enter, ColorScheme::or_(cs.onPrimary, Qt::white), 22));
  _add->setIconSize(QSize(22, 22));
  _add->setCursor(Qt::PointingHandCursor);
  _add->setStyleSheet(QStringLiteral("QToolButton { border:none; border-radius:12px; padding:10px; }"));
  setStyleColour(_add, "tint", cs.primary, 100);
  row->addWidget(_add, 0, Qt::AlignVCenter);

  serial_->setText(_c.rowEdits().nextSerial());
  connect(length_, &QLineEdit::returnPressed, this, [this] { add(); });
  connect(serial_, &QLineEdit::returnPressed, this, [this] { add(); });
  connect(_add, &QToolButton::clicked, this, [this] { add(); });
  connect(length_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
      _takeColumn(text, lengthBefore_);
      return;
    }
    if (!error_) return;
    error_ = false;
    _refresh();
  });
  // Edits are told before the text is kept here, so an edit still sees what came before it.
  connect(length_, &QLineEdit::textChanged, this, [this](const QString& text) { lengthBefore_ = text; });
  connect(&_c, &ChangeNotifier::changed, this, [this] {
    if (!_c.selectionOnlyChange()) _refresh();
  });
  l10n::retranslate(this, [this](const AppLocalizations&) { _refresh(); });
}

void FastEntryBar::_readyForNext() {
  length_->clear();
  serial_->setText(_c.rowEdits().nextSerial());
  error_ = false;
  errorMessage_.clear();
  _refresh();
  length_->setFocus();
}

void FastEntryBar::_refresh() {
  const AppLocalizations& l = l10n::stringsFor(this);
  const TallyFormat& f = _c.format();
  _next->setText(talliesHomeTexts(l).tlyEntryNext());
  _number->setText(QStringLiteral("#") + QString::number(_c.rowEdits().nextNumber()));
  lengthLabel_->setText(reportExportTexts(l).exLength());
  serialLabel_->setText(talliesHomeTexts(l).tlyEntrySerial());
  length_->setPlaceholderText(_c.settings().compactEntry ? QStringLiteral("3126") : QStringLiteral("31.26"));
  suffix_->setText(f.lengthUnit());
  _add->setToolTip(talliesHomeTexts(l).tlyEntryAdd());
  errorText_->setText(errorText());
  const ColorScheme& cs = scheme();
  length_->setStyleSheet(error_ ? QStringLiteral("QLineEdit{border:2px solid %1;}").arg(css(cs.error)) : QString());
}

QString FastEntryBar::errorText() const {
  if (!error_) return {};
  return errorMessage_.isEmpty() ? talliesHomeTexts(l10n::stringsFor(this)).tlyEntryInvalid() : errorMessage_;
}

void FastEntryBar::_takeColumn(const QString& text, const QString& before) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  const AppLocalizations& l = l10n::stringsFor(this);
  const QStringList lines = text.split(lineBreak);
  QStringList values;
  QList<int> lineNumbers;
  for (int i = 0; i < lines.size(); ++i) {
    const QString v = lines[i].trimmed();
    if (v.isEmpty()) continue;
    values << v;
    lineNumbers << i + 1;
  }
  const auto refuse = [&](const QString& message) {
    length_->setText(before);
    error_ = true;
    errorMessage_ = message;
    _refresh();
    length_->setFocus();
  };
  if (values.size() <= 1) {  // one length with its line end: it waits for Enter as if typed
    length_->setText(values.value(0));
    error_ = false;
    errorMessage_.clear();
    _refresh();
    return;
  }
  if (values.size() > TallyDialogs::kMostPastedRows)
    return refuse(tallyEditorTexts(l).tlyPasteTooMuch(TallyDialogs::kMostPastedRows));
  const bool compact = _c.settings().compactEntry;
  QList<StringItem> joints;
  joints.reserve(values.size());
  QString serial = serial_->text().trimmed();
  for (int i = 0; i < values.size(); ++i) {
    const std::optional<double> ft = _c.format().parseLength(values[i], compact);
    if (!ft || !std::isfinite(*ft) || !(*ft > 0)) {
      QString shown = values[i];
      if (shown.size() > 24) shown = shown.left(24) + QChar(0x2026);
      return refuse(tallyEditorTexts(l).tlyEntryPasteLine(lineNumbers[i], SizeText::own(shown)));
    }
    // Each line takes the serial that Enter would have left ready for it.
    if (i > 0) serial = _c.rowEdits().nextSerial(joints);
    joints << _c.rowEdits().newJoint(ft, serial);
  }
  _c.rowEdits().addItems(joints);
  _readyForNext();
  AppFeedback::showSuccess(this, talliesHomeTexts(l).tlyRowsAdded(static_cast<int>(joints.size())));
  if (onAdded_) onAdded_();
}

bool FastEntryBar::add() {
  const std::optional<double> ft = _c.format().parseLength(length_->text(), _c.settings().compactEntry);
  // A length that is not a finite number, zero or less adds nothing.
  if (!ft || !(*ft > 0)) {
    error_ = !length_->text().trimmed().isEmpty();
    errorMessage_.clear();
    _refresh();
    length_->setFocus();
    return false;
  }
  _c.rowEdits().addItem(_c.rowEdits().newJoint(ft, serial_->text().trimmed()));
  _readyForNext();
  if (onAdded_) onAdded_();
  return true;
}
