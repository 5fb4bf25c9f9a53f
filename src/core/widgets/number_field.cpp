#include "core/widgets/number_field.h"

#include "core/utils/number_parser.h"
#include "core/utils/size_text.h"
#include "core/widgets/field_marks.h"
#include "l10n/number_entry_texts.h"
#include "core/l10n/localization_scope.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QShowEvent>
#include <QToolTip>
#include <algorithm>

// ---- TextEditingController -------------------------------------------------

TextEditingController::TextEditingController(QString text, QObject* parent)
    : ChangeNotifier(parent), text_(std::move(text)), caret_(static_cast<int>(text_.size())) {}

void TextEditingController::setText(const QString& text) { setValue(text, static_cast<int>(text.size())); }

void TextEditingController::setValue(const QString& text, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (text == text_ && caret == caret_ && !refused_) return;
  text_ = text;
  refused_.reset();
  caret_ = caret;
  notifyChanged();
}

void TextEditingController::setCaret(int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(shownText().size()));
  if (caret == caret_) return;
  caret_ = caret;
  notifyChanged();
}

void TextEditingController::setRefused(const QString& shown, int caret) {
  caret = std::clamp(caret, 0, static_cast<int>(shown.size()));
  if (refused_ == shown && text_.isEmpty() && caret == caret_) return;
  text_.clear();
  refused_ = shown;
  caret_ = caret;
  notifyChanged();
}

// ---- KeyboardType ----------------------------------------------------------

Qt::InputMethodHints KeyboardType::hints() const {
  if (text) return Qt::ImhNoPredictiveText;
  Qt::InputMethodHints h = Qt::ImhNoPredictiveText | Qt::ImhPreferNumbers;
  h |= decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly;
  return h;
}

// ---- NumberInputFilter -----------------------------------------------------

namespace {

// Calls `each` with every code point of the text; a lone half of a surrogate pair counts
// as a character no field takes.
template <class F>
void forEachCodePoint(const QString& text, F each) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
      each(QChar::surrogateToUcs4(c, text[i + 1]));
      i += 2;
      continue;
    }
    each(c.isSurrogate() ? char32_t(0xFFFD) : char32_t(c.unicode()));
    ++i;
  }
}

// A minus sign, as a keyboard or a pasted text gives one.
bool isMinus(QChar c) { return c == u'-' || c == QChar(0x2212) || c == QChar(0x2013); }

// The text without the minus sign that leads it in a field that takes no sign: that sign is
// let in, to be refused for what it is, and is no character outside the field's class.
QString withoutLeadingMinus(const QString& text, bool fractions, bool isSigned) {
  if (isSigned || fractions || text.isEmpty() || !isMinus(text.front())) return text;
  return text.mid(1);
}

}  // namespace

NumberInputFilter::NumberInputFilter(bool fractions, bool integer, bool isSigned, QObject* parent)
    : QValidator(parent),
      fractions_(fractions),
      integer_(integer),
      signed_(isSigned),
      maxLength_(NumberField::kMaxLength) {
  if (auto* edit = qobject_cast<QLineEdit*>(parent)) follow(edit, NumberField::kMaxLength);
}

bool NumberInputFilter::takes(char32_t cp, bool fractions, bool integer, bool isSigned) {
  if (QChar::category(cp) == QChar::Number_DecimalDigit) return true;
  if (!integer && (cp == u'.' || cp == u',' || cp == 0x066B || cp == 0x066C)) return true;
  if ((isSigned || fractions) && cp == u'-') return true;
  if (fractions && (cp == u'/' || cp == u' ')) return true;
  return false;
}

int NumberInputFilter::outside(const QString& text, bool fractions, bool integer, bool isSigned) {
  int n = 0;
  forEachCodePoint(text, [&](char32_t cp) {
    if (!takes(cp, fractions, integer, isSigned)) ++n;
  });
  return n;
}

NumberEntryRefusal NumberInputFilter::refusal(const QString& before, const QString& after, bool fractions, bool integer,
                                              bool isSigned, int maxLength) {
  if (outside(withoutLeadingMinus(after, fractions, isSigned), fractions, integer, isSigned) >
      outside(withoutLeadingMinus(before, fractions, isSigned), fractions, integer, isSigned))
    return NumberEntryRefusal::characters;
  if (after.size() > maxLength && after.size() > before.size()) return NumberEntryRefusal::length;
  return NumberEntryRefusal::none;
}

bool NumberInputFilter::isRefusedNegative(const QString& text, bool fractions, bool integer, bool isSigned) {
  if (isSigned || fractions || text.isEmpty() || !isMinus(text.front())) return false;
  return outside(text.mid(1), fractions, integer, isSigned) == 0;
}

void NumberInputFilter::follow(QLineEdit* edit, int maxLength) {
  disconnect(following_);
  edit_ = edit;
  maxLength_ = maxLength;
  before_ = edit ? edit->text() : QString();
  if (edit) following_ = connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { before_ = t; });
}

int NumberInputFilter::maxLength() const { return edit_ ? std::min(maxLength_, edit_->maxLength()) : maxLength_; }

QValidator::State NumberInputFilter::validate(QString& input, int& pos) const {
  Q_UNUSED(pos);
  return refusal(before_, input, fractions_, integer_, signed_, maxLength()) == NumberEntryRefusal::none ? Acceptable
                                                                                                         : Invalid;
}

// ---- NumberField -----------------------------------------------------------

NumberField::NumberField(NumberFieldOptions options, QWidget* parent)
    : QLineEdit(parent), options_(std::move(options)) {
  connect(this, &QLineEdit::textEdited, this, &NumberField::pushEdit);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int) { pushCaret(); });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (options_.onSubmitted) options_.onSubmitted(entered());
  });
  // An edit the filter refused that no keystroke made: an insert by the program, or a
  // paste that came another way than ours.
  connect(this, &QLineEdit::inputRejected, this, [this] {
    if (!typing_) refuse(NumberEntryRefusal::characters, QString());
  });
  if (options_.controller) bindController(options_.controller);
  else adoptOwnController(options_.value.value_or(QString()));
  applyOptions();
}

NumberField::~NumberField() {
  // The caller's controller outlives us without our connections; ours goes with us.
  disconnect(changedConnection_);
  disconnect(destroyedConnection_);
  setValidator(nullptr);  // the filter goes with the members, before the line edit
}

void NumberField::setOptions(NumberFieldOptions options) {
  options_ = std::move(options);
  if (options_.controller && options_.controller == owned_.get())
    options_.controller = nullptr;  // our own, handed back
  if (options_.controller) {
    if (controller_ != options_.controller) bindController(options_.controller);
    owned_.reset();
  } else if (!owned_) {
    adoptOwnController(options_.value.value_or(QString()));
  } else if (controller_ != owned_.get()) {
    bindController(owned_.get());
  }
  applyOptions();
  syncFromValue();
}

void NumberField::bindController(TextEditingController* controller) {
  disconnect(changedConnection_);
  disconnect(destroyedConnection_);
  controller_ = controller;
  changedConnection_ = connect(controller, &ChangeNotifier::changed, this, &NumberField::pullFromController);
  if (controller != owned_.get()) {
    // A caller's controller that goes away first must not leave us pointing at
    // nothing: keep the text under a controller of our own.
    destroyedConnection_ = connect(controller, &QObject::destroyed, this, [this] {
      const QString current = text();
      controller_ = nullptr;
      options_.controller = nullptr;
      adoptOwnController(current);
    });
  }
  pullFromController();
}

void NumberField::adoptOwnController(const QString& text) {
  owned_ = std::make_unique<TextEditingController>(text);
  bindController(owned_.get());
}

void NumberField::applyOptions() {
  if (!filter_ || filter_->fractions() != options_.fractions || filter_->integer() != options_.integer ||
      filter_->isSigned() != options_.isSigned) {
    std::unique_ptr<NumberInputFilter> next(formatterFor(options_.fractions, options_.integer, options_.isSigned));
    next->follow(this, kMaxLength);
    setValidator(next.get());  // before the old one goes
    filter_ = std::move(next);
  }
  setInputMethodHints(keyboardFor(options_.fractions, options_.integer, options_.isSigned).hints());
  const InputDecoration& d = options_.decoration;
  setPlaceholderText(d.hint.isEmpty() ? d.label : d.hint);
  setAccessibleName(d.label);
  setReadOnly(false);
  setEnabled(options_.enabled.value_or(true));
  if (options_.style) setFont(*options_.style);
  setAlignment(options_.alignment);
}

void NumberField::syncFromValue() {
  if (!ownsController() || !options_.value) return;
  const QString& value = *options_.value;
  if (value == controller_->text()) return;  // a refused negative stays shown for an empty value
  if (hasFocus()) {
    const auto wanted = NumberParser::parse(value);
    const auto shown = NumberParser::parse(controller_->text());
    if (wanted && shown && *wanted == *shown) return;  // leave what the user is typing
  }
  controller_->setText(value);
}

void NumberField::pullFromController() {
  if (pushing_ || !controller_) return;
  const QString& t = controller_->shownText();
  if (t != text()) setTextUnfiltered(t, controller_->caret());
  else if (cursorPosition() != controller_->caret()) setCursorPosition(controller_->caret());
  followNegative();
}

void NumberField::setTextUnfiltered(const QString& text, int caret) {
  // A text set by the program is shown as it stands: the filter is for typing.
  applying_ = true;
  setValidator(nullptr);
  setText(text);
  setValidator(filter_.get());
  setCursorPosition(caret);
  applying_ = false;
}

void NumberField::pushEdit(const QString& text) {
  clearRefusal();
  if (!controller_) {
    followNegative();
    return;
  }
  // A negative figure where none can be is shown as typed and passes nothing on, as a field
  // left blank: the sheet behind it never reads "-3" as 3, nor as -3.
  const bool refused =
      NumberInputFilter::isRefusedNegative(text, options_.fractions, options_.integer, options_.isSigned);
  const QString entry = refused ? QString() : text;
  const bool differs = entry != controller_->text();
  pushing_ = true;
  if (refused) controller_->setRefused(text, cursorPosition());
  else controller_->setValue(text, cursorPosition());
  pushing_ = false;
  // A listener of the controller may have rewritten the text while the echo was held back.
  if (controller_ && controller_->shownText() != this->text()) pullFromController();
  followNegative();
  if (differs && options_.onChanged) options_.onChanged(entry);
}

QString NumberField::entered() const { return controller_ ? controller_->text() : text(); }

bool NumberField::holdsRefusedNegative() const { return controller_ && controller_->holdsRefused(); }

void NumberField::pushCaret() {
  if (pushing_ || applying_ || !controller_ || text() != controller_->shownText()) return;
  pushing_ = true;
  controller_->setCaret(cursorPosition());
  pushing_ = false;
}

std::optional<QString> NumberField::validate() {
  errorText_ = options_.validator ? options_.validator(text()) : std::nullopt;
  setProperty("errorText", errorText_.value_or(QString()));
  return errorText_;
}

void NumberField::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  if (options_.autofocus && !autofocusDone_) {
    autofocusDone_ = true;
    setFocus(Qt::OtherFocusReason);
  }
}

// ---- pastes, drops and fills ----------------------------------------------------

NumberEntryRefusal NumberField::judgePaste(const QString& piece) const {
  QString after = text();
  int from = cursorPosition(), length = 0;
  if (hasSelectedText()) {
    from = selectionStart();
    length = static_cast<int>(selectedText().size());
  }
  after.replace(from, length, piece);
  return NumberInputFilter::refusal(text(), after, options_.fractions, options_.integer, options_.isSigned,
                                    filter_ ? filter_->maxLength() : kMaxLength);
}

bool NumberField::pasteText(const QString& pasted) {
  if (isReadOnly() || !isEnabled()) return false;
  const QString piece = pasted.trimmed();
  if (piece.isEmpty()) return false;
  if (NumberEntryRefusal why = judgePaste(piece); why != NumberEntryRefusal::none) {
    // A negative figure that cannot go in at the front is refused for what it is.
    if (takesNoSign() && isMinus(piece.front())) why = NumberEntryRefusal::negative;
    refuse(why, piece);
    return false;
  }
  // A negative figure pasted at the front goes in as it is, and is refused while it stands.
  insert(piece);
  return true;
}

void NumberField::refuse(NumberEntryRefusal why, const QString& piece) {
  const AppLocalizations& l = l10n::stringsFor(this);
  QString message;
  refusalLasts_ = false;
  if (why == NumberEntryRefusal::negative) {
    message = numberEntryTexts(l).numberNotNegative();
  } else if (why == NumberEntryRefusal::length) {
    message = numberEntryTexts(l).numberPasteTooLong(filter_ ? filter_->maxLength() : kMaxLength);
  } else {
    // Enough of the text to know it again, kept in its own direction inside the sentence.
    constexpr int kShown = 24;
    QString shown = piece.simplified();
    if (shown.size() > kShown) shown = shown.left(kShown) + QChar(0x2026);
    message = shown.isEmpty() ? numberEntryTexts(l).numberPasteNotNumber()
                              : numberEntryTexts(l).numberPasteRefused(SizeText::own(shown));
  }
  refusal_ = message;
  field_marks::markInvalid(this, message);
  if (isVisible()) QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
  emit pasteRefused(message);
}

void NumberField::clearRefusal() {
  if (refusal_.isEmpty() || refusalLasts_) return;
  refusal_.clear();
  field_marks::clear(this);
  QToolTip::hideText();
  emit refusalCleared();
}

void NumberField::followNegative() {
  const bool negative = holdsRefusedNegative();
  if (negative && !refusalLasts_) {
    refuse(NumberEntryRefusal::negative, text());
    refusalLasts_ = true;
  } else if (!negative && refusalLasts_) {
    refusalLasts_ = false;
    clearRefusal();
  }
}

void NumberField::focusOutEvent(QFocusEvent* event) {
  // A refused paste's mark goes with the field; a refused negative's stays while it stands.
  clearRefusal();
  followNegative();
  QLineEdit::focusOutEvent(event);
}

void NumberField::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    if (const QClipboard* clip = QGuiApplication::clipboard()) pasteText(clip->text());
    event->accept();
    return;
  }
  // A minus where the figure cannot be negative says so. Typed first it stays, and the figure
  // is refused while it stands; anywhere else it is not taken. Dropped without a word, "-3"
  // typed into a mud weight would become 3.
  const QString typed = event->text();
  if (takesNoSign() && typed.size() == 1 && isMinus(typed.front()) && !isReadOnly() &&
      judgePaste(typed) != NumberEntryRefusal::none) {
    refuse(NumberEntryRefusal::negative, typed);
    event->accept();
    return;
  }
  typing_ = true;
  QLineEdit::keyPressEvent(event);
  typing_ = false;
}

void NumberField::inputMethodEvent(QInputMethodEvent* event) {
  typing_ = true;
  QLineEdit::inputMethodEvent(event);
  typing_ = false;
}

void NumberField::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The menu's Paste goes through our paste, whole or not at all.
  const QString pasteLabel = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* a : menu->actions()) {
    if (a->text().section(QLatin1Char('\t'), 0, 0) != pasteLabel) continue;
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, [this] {
      if (const QClipboard* clip = QGuiApplication::clipboard()) pasteText(clip->text());
    });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

void NumberField::mouseReleaseEvent(QMouseEvent* event) {
  const QClipboard* clip = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clip && clip->supportsSelection() && !isReadOnly()) {
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    pasteText(clip->text(QClipboard::Selection));
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void NumberField::dropEvent(QDropEvent* event) {
  // Text moved inside the field is the field's own; anything from elsewhere is a paste.
  if (event->source() == this || !event->mimeData() || !event->mimeData()->hasText() || isReadOnly()) {
    QLineEdit::dropEvent(event);
    return;
  }
  const QString piece = event->mimeData()->text().trimmed();
  deselect();
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  const NumberEntryRefusal why = piece.isEmpty() ? NumberEntryRefusal::none : judgePaste(piece);
  if (piece.isEmpty() || why != NumberEntryRefusal::none) {
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);  // the drop cursor goes
    event->ignore();
    if (!piece.isEmpty()) refuse(why, piece);
    return;
  }
  // The line edit drops the text without the white space around it.
  QMimeData trimmed;
  trimmed.setText(piece);
  QDropEvent drop(event->position(), event->possibleActions(), &trimmed, event->buttons(), event->modifiers());
  QLineEdit::dropEvent(&drop);
  event->setDropAction(drop.dropAction());
  event->setAccepted(drop.isAccepted());
}

NumberInputFilter* NumberField::formatterFor(bool fractions, bool integer, bool isSigned, QObject* parent) {
  return new NumberInputFilter(fractions, integer, isSigned, parent);
}

KeyboardType NumberField::keyboardFor(bool fractions, bool integer, bool isSigned) {
  if (fractions) return KeyboardType::plainText();
  return KeyboardType::number(isSigned, !integer);
}
