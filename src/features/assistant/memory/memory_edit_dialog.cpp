/*
 * Builds a small dialog around one text field whose height follows its content and whose length is
 * capped while the user types. Each text change first trims the text to kMaxLength, then refits
 * the height. Save finishes the dialog with the field's text, and Cancel dismisses it.
 */
#include "features/assistant/memory/memory_edit_dialog.h"

#include "core/l10n/localization_scope.h"
#include "core/l10n/retranslate.h"
#include "core/theme/app_style_sheet.h"
#include "l10n/common_labels_texts.h"
#include "l10n/memory_custom_tabs_texts.h"
#include "l10n/settings_shared_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

MemoryEditDialog::MemoryEditDialog(const QString& text, QWidget* context) {
  setObjectName(QStringLiteral("memory_edit_dialog"));
  setMaxBodyWidth(560);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 16);
  v->setSpacing(14);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("memory_edit_title"));
  title->setProperty("role", "dialogTitle");
  v->addWidget(title);
  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("memory_edit_field"));
  field_->setFixedWidth(480);
  field_->setPlainText(text.left(kMaxLength));
  field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  field_->setTabChangesFocus(true);
  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = field_->toPlainText();
    // Setting the text emits textChanged again, but the nested call sees exactly kMaxLength
    // characters and stops there. A paste that makes 1200 characters is cut to the first 1000,
    // with the cursor put at the end.
    if (t.size() > kMaxLength) {
      QTextCursor c = field_->textCursor();
      field_->setPlainText(t.left(kMaxLength));
      c.setPosition(kMaxLength);
      field_->setTextCursor(c);
    }
    fitHeight();
  });
  v->addWidget(field_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch();
  auto* cancel = new QPushButton(this);
  cancel->setObjectName(QStringLiteral("memory_edit_cancel"));
  cancel->setProperty("flat", true);
  auto* save = new QPushButton(this);
  save->setObjectName(QStringLiteral("memory_edit_save"));
  save->setDefault(true);
  row->addWidget(cancel);
  row->addWidget(save);
  v->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, &DialogBody::dismiss);
  // The text is handed over as it stands, so blanks at the ends are kept and an empty field gives
  // an empty string.
  connect(save, &QPushButton::clicked, this, [this] { finish(QVariant::fromValue(field_->toPlainText())); });
  l10n::retranslate(this, [=, this](const AppLocalizations& own) {
    // A given context widget decides the language; otherwise the dialog's own strings are used.
    const AppLocalizations& l = context ? l10n::stringsFor(context) : own;
    title->setText(memoryCustomTabsTexts(l).memoryPanelEdit());
    cancel->setText(settingsSharedTexts(l).cancel());
    save->setText(commonLabelsTexts(l).commonSave());
    (void)this;
  });
  fitHeight();
}

void MemoryEditDialog::fitHeight() {
  // 1 to 8 visible lines; longer text scrolls.
  const QFontMetrics fm(field_->font());
  int lines = 0;
  // Counts wrapped lines, not just paragraphs: three paragraphs, one of them wrapped onto two
  // lines, give 4. A block not laid out yet counts as one line.
  for (QTextBlock b = field_->document()->begin(); b.isValid(); b = b.next())
    lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
  lines = std::clamp(lines, 1, 8);
  // The document margin and the frame each count twice, for top and bottom; without them the last
  // line would be clipped.
  const int frame = int(field_->document()->documentMargin() * 2) + field_->frameWidth() * 2 + 6;
  field_->setFixedHeight(lines * fm.lineSpacing() + frame);
}

void MemoryEditDialog::showEvent(QShowEvent* e) {
  DialogBody::showEvent(e);
  field_->setFocus();
  field_->moveCursor(QTextCursor::End);
  // Fits again because wrapping may not have been known when the constructor measured the text.
  fitHeight();
}
